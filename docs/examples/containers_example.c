/* String-keyed tables and a priority queue. */
#include <satutil/containers.h>

#include <stdio.h>

int main(void) {
  /* shash copies keys and values. */
  shash *settings = shash_create();
  if (settings == NULL) return 1;
  shash_set(settings, "mode", "fast");                /* 0: a new entry */
  int replaced = shash_set(settings, "mode", "safe"); /* 1: replaced */
  printf("mode=%s (replaced: %d)\n", shash_get(settings, "mode"), replaced);
  shash_destroy(settings);

  /* phash stores the caller's pointers; it never frees them. */
  static int red = 0xff0000, green = 0x00ff00;
  phash *colours = phash_create(0);
  if (colours == NULL) return 1;
  phash_set(colours, "red", &red);
  phash_set(colours, "green", &green);
  const char *key;
  void *value;
  int total = 0;
  phash_rewind(colours); /* a walk: rewind, then next until it returns 1 */
  while (phash_next(colours, &key, &value) == 0) total += *(int *)value != 0;
  printf("%d colours, green=%06x\n", total, *(int *)phash_get(colours, "green"));
  phash_destroy(colours);

  /* pqueue pulls the smallest priority first. */
  pqueue *jobs = pqueue_create();
  if (jobs == NULL) return 1;
  pqueue_push(jobs, "late", 2.0);
  pqueue_push(jobs, "early", 1.0);
  pqueue_push(jobs, "middle", 1.5);
  for (const char *job; (job = pqueue_pull(jobs)) != NULL;) printf("%s\n", job);
  pqueue_destroy(jobs);
  return 0;
}
