/* satutil-argpar-demo: a program whose options come from two components (a
 * geolocation component and a calibration component), each declaring its own
 * options and callback in a static record. Try:
 *   satutil-argpar-demo help
 *   satutil-argpar-demo help=json
 *   satutil-argpar-demo version
 *   satutil-argpar-demo parfile=tests/data/argpar/demo.par gain_list=3,4 -- extra1
 * Words without "=" are switches (value 1); words after "--" are positional
 * arguments. */
#include <satutil/argpar.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Filled by geo_parser, which reaches it through state->input. interp holds a borrowed pointer,
   either the default literal or the option's argument text, so nothing here is freed. */
struct geo_config {
  double lat;
  const char *interp;
};

struct cal_config {
  /* Heap list owned by this struct: NULL until a gains option is parsed, replaced by cal_parser
     and released by main. */
  int *gains; /* ended by INT_MIN */
};

struct app_config {
  const char *infile;
  struct geo_config geo;
  struct cal_config cal;
  int positional;
};

static int geo_parser(int key, char *arg, argpar_state *state) {
  struct geo_config *geo = state->input;
  switch (key) {
    case 'L':
      /* The option is declared ARGPAR_OPT_DBL, so the number arrives already converted in
         value_dbl; the errno must be checked before that value is stored. */
      if (state->value_dbl_errno != 0) {
        fprintf(stderr, "lat=%s is not a number\n", arg);
        return ARGPAR_ERR_USAGE;
      }
      geo->lat = state->value_dbl;
      return 0;
    case 'I': geo->interp = arg; return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

/* An alias entry belongs to the option above it and has no key of its own, so latitude=10 reaches
   geo_parser as 'L'. */
static const argpar_option geo_options[] = {
    {"lat", 'L', "DEG", ARGPAR_OPT_DBL, "latitude of the scene centre", 0},
    {"latitude", 0, NULL, ARGPAR_OPT_ALIAS, NULL, 0},
    {"interp", 'I', "METHOD", 0, "interpolation method", 0},
    {"nearest", 0, NULL, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "nearest neighbour (default)", 0},
    {"bilinear", 0, NULL, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "bilinear", 0},
    {0}};
static argpar geo_argpar = {geo_options, geo_parser, NULL, NULL, NULL, NULL, 0, NULL};

static int cal_parser(int key, char *arg, argpar_state *state) {
  struct cal_config *cal = state->input;
  switch (key) {
    case 'g':
      /* Drops the list of an earlier occurrence, so the last one wins: gains=1,2 followed by
         gain_list=3,4 leaves 3,4. On the first occurrence this is free(NULL), which does nothing.
         If the split fails, gains is left NULL and main can still free it. */
      free(cal->gains);
      cal->gains = argpar_split_int(arg, ",");
      if (cal->gains == NULL) {
        fprintf(stderr, "gains=%s: not a list of integers\n", arg);
        return ARGPAR_ERR_USAGE;
      }
      return 0;
    case ARGPAR_KEY_FINI: return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

static const argpar_option cal_options[] = {
    {"gains", 'g', "LIST", 0, "comma-separated detector gains", 0},
    {"gain_list", 0, NULL, ARGPAR_OPT_ALIAS, NULL, 0},
    {0}};
static argpar cal_argpar = {cal_options, cal_parser, NULL, NULL, NULL, NULL, 0, NULL};

static int app_parser(int key, char *arg, argpar_state *state) {
  struct app_config *app = state->input;
  switch (key) {
    /* The indexes must follow the order of app_children, geolocation first and calibration second.
       Each parser takes its input as its own struct type without a check, so reordering one side
       alone would make it write into the wrong struct. */
    case ARGPAR_KEY_INIT: /* hand each component its part of the configuration */
      state->child_inputs[0] = &app->geo;
      state->child_inputs[1] = &app->cal;
      return 0;
    case 'i': app->infile = arg; return 0;
    case ARGPAR_KEY_ARG:
      printf("positional argument %d: %s\n", state->arg_num, arg);
      app->positional++;
      return 0;
    /* infile can only be judged missing once the arguments have been consumed, since it may come
       after other words. */
    case ARGPAR_KEY_END:
      if (app->infile == NULL) {
        fprintf(stderr, "infile is required\n");
        return ARGPAR_ERR_USAGE;
      }
      return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

static const argpar_option app_options[] = {{"infile", 'i', "FILE", 0, "input granule", 0}, {0}};
static const argpar_child app_children[] = {
    {&geo_argpar, 0, "Geolocation options:", 1}, {&cal_argpar, 0, "Calibration options:", 2}, {0}};
static argpar app_argpar = {
    app_options,
    app_parser,
    "[-- EXTRA...]",
    "Processes one granule.\vParameters may also come from files named by parfile=FILE.",
    app_children,
    NULL,
    0,
    NULL};

int main(int argc, char **argv) {
  struct app_config app = {NULL, {0.0, "nearest"}, {NULL}, 0};
  argpar_program_name = "satutil-argpar-demo";
  argpar_program_version = "satutil-argpar-demo 1.0";
  int rc = argpar_parse_args(&app_argpar, argc, argv, ARGPAR_BARE_SWITCHES, NULL, &app);
  if (rc == 0) {
    printf("infile=%s lat=%g interp=%s gains=", app.infile, app.geo.lat, app.geo.interp);
    /* With no gains option the pointer is still NULL and nothing follows "gains="; for 3,4 the
       loop prints "3,4" and stops at INT_MIN. */
    for (int *g = app.cal.gains; g != NULL && *g != INT_MIN; ++g)
      printf("%s%d", g == app.cal.gains ? "" : ",", *g);
    printf("\n");
  }
  /* Reached after a failed parse too, when a list may already have been stored. */
  free(app.cal.gains);
  argpar_clean(&app_argpar); /* the values from parameter files live until here */
  return rc == 0 ? 0 : 1;
}
