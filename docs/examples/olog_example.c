/* Logging: the default logger, and a logger of one's own with two
 * backends. */
#include <satutil/olog.h>

#include <stdio.h>

int main(void) {
  /* The default logger, made on first use: severities 1 to 3 go to stdout
   * as given, 4 to 7 to stderr with a time stamp, 0 (debug) nowhere. */
  olog_info(NULL, "starting\n");
  olog_debug(NULL, "not shown\n");

  /* A formatted backend on stdout for everything from notice (2) up, and a
   * buffer backend collecting errors (4) and worse. */
  olog_streamf_config cfg = {0};
  cfg.stream = stdout;
  cfg.format = "[%l] %s";
  olog_backend backends[3];
  olog_backend_streamf(&backends[0], &cfg, 2, 7);
  olog_backend_buffer(&backends[1], 64, 4, 7);
  backends[2] = olog_backends_end;

  /* A backend that failed to set up is reported on the given stream, and
   * then no logger is made (every backend is already released). */
  olog *log = olog_create(backends, stderr);
  if (log == NULL) return 1;
  olog_info(log, "below notice: dropped\n");
  olog_warn(log, "%d retries\n", 3);
  olog_error(log, "disk %s\n", "full");

  /* The buffer is read through the caller's own record. */
  const olog_buffer *collected = backends[1].data;
  printf("collected: %s", collected->buffer);

  olog_destroy(log);
  olog_destroy_default();
  return 0;
}
