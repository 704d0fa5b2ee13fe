/* argpar_probe: a component tree with every kind of row the JSON help
 * carries (INT and DBL options, named placeholders, aliases, valid values,
 * properties, a hidden row, a documentation row, a header, a child with and
 * one without header, a help filter), for the tests of the parameter form.
 * It prints every option it is given as name=value, and refuses a number
 * that does not convert. */
#include <satutil/argpar.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kHidden = ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY };

static int probe_parser(int key, char *arg, argpar_state *state) {
  if (key <= 0 || state->opt_name == NULL) return key == ARGPAR_KEY_ARG ? 0 : ARGPAR_ERR_UNKNOWN;
  int error = 0;
  if (key == 'c' || key == 'l') error = state->value_int_errno;
  if (key == 's') error = state->value_dbl_errno;
  if (error != 0) {
    fprintf(stderr, "%s=%s does not convert (errno %d)\n", state->opt_name, arg, error);
    return EINVAL;
  }
  printf("%s=%s\n", state->opt_name, arg);
  return 0;
}

static char *probe_filter(int key, const char *text, void *input) {
  (void)input;
  if (key == ARGPAR_HELP_EXTRA) return strdup("Report problems to the maintainers.");
  return (char *)text;
}

static const argpar_option out_options[] = {{"ofile", 'o', "FILE", 0, "output file", 0}, {0}};
static argpar out_argpar = {out_options, probe_parser, NULL, NULL, NULL, NULL, 0, NULL};

static const argpar_option level_options[] = {
    {"level", 'l', NULL, ARGPAR_OPT_INT, "compression level", 0}, {0}};
static argpar level_argpar = {level_options, probe_parser, NULL, NULL, NULL, NULL, 0, NULL};

static const argpar_option root_options[] = {
    {"count", 'c', NULL, ARGPAR_OPT_INT, "how many items", 0},
    {"n", 0, NULL, ARGPAR_OPT_ALIAS, NULL, 0},
    {"default", 0, NULL, kHidden, "4", 0},
    {"scale", 's', NULL, ARGPAR_OPT_DBL, "scale factor", 0},
    {"unit", 0, NULL, kHidden, "metres", 0},
    {"method", 'm', "NAME", 0, "interpolation <b class=\"injected\">method</b>", 0},
    {"nearest", 0, NULL, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "nearest neighbour", 0},
    {"bilinear", 0, NULL, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "bilinear \xe2\x80\x93 smoother", 0},
    {"default", 0, NULL, kHidden, "nearest", 0},
    {"title", 't', "TEXT", 0, "a title </script><script>window.pwned = 3</script>", 0},
    {"see_also", 0, NULL, ARGPAR_OPT_DOC, NULL, 0},
    {"debug", 'd', NULL, ARGPAR_OPT_HIDDEN, "not in the text help", 0},
    {NULL, 0, NULL, 0, "Tuning:", 0},
    {"tag", 'g', NULL, 0, "a word for the log", 0},
    {0}};
static const argpar_child root_children[] = {
    {&out_argpar, 0, "Output options:", 2}, {&level_argpar, 0, NULL, 0}, {0}};
static argpar root_argpar = {root_options,
                             probe_parser,
                             "[-- FILES...]",
                             "Probes every kind of option row.\vParameters also come from "
                             "parfile=FILE.",
                             root_children,
                             probe_filter,
                             0,
                             NULL};

int main(int argc, char **argv) {
  argpar_program_name = "argpar_probe";
  int rc = argpar_parse_args(&root_argpar, argc, argv, 0, NULL, NULL);
  argpar_clean(&root_argpar);
  return rc == 0 ? 0 : 1;
}
