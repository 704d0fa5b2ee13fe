/* A component's options, parsed from name=value words and parameter files
 * named by parfile=. */
#include <satutil/argpar.h>

#include <stdio.h>

struct config {
  const char *output;
  long count;
};

/* Called for every option of the command line (and of parameter files)
 * that this record describes. */
static int parse_option(int key, char *arg, argpar_state *state) {
  struct config *cfg = state->input;
  switch (key) {
    case 'o':
      cfg->output = arg; /* points into argv or a parameter-file buffer */
      return 0;
    case 'n':
      if (state->value_int_errno) return ARGPAR_ERR_USAGE; /* not a number */
      cfg->count = state->value_int;
      return 0;
    case ARGPAR_KEY_ARG: /* a word without "=": refuse it, or it passes unseen */
      fprintf(stderr, "argpar_example: unexpected word '%s'\n", arg);
      return ARGPAR_ERR_USAGE;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

static const argpar_option options[] = {{"output", 'o', "FILE", 0, "where to write", 0},
                                        {"count", 'n', NULL, ARGPAR_OPT_INT, "how many", 0},
                                        {0}};

static argpar program = {options, parse_option, NULL, "Writes count lines.", NULL, NULL, 0, NULL};

int main(int argc, char **argv) {
  struct config cfg = {"out.txt", 1};
  int rc = argpar_parse_args(&program, argc, argv, 0, NULL, &cfg);
  if (rc == ARGPAR_ERR_PARFILE) /* the library prints nothing for it */
    fprintf(stderr, "argpar_example: a file named by parfile= cannot be read\n");
  if (rc == 0) printf("output=%s count=%ld\n", cfg.output, cfg.count);
  /* Values read from parameter files live until this call. */
  argpar_clean(&program);
  return rc == 0 ? 0 : 1;
}
