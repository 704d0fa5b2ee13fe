/* Small helpers, and the error mode in which a failure returns instead of
 * ending the program. */
#include <satutil/clo.h>
#include <satutil/util.h>

#include <stdint.h>
#include <stdio.h>

int main(void) {
  char line[] = "  mode = fast \n";
  trimBlanks(line); /* in place */
  printf("[%s]\n", line);
  printf("[%s]\n", upcase(line));
  printf("\"-12\" %s an int, \"1e3\" %s\n", isValidInt("-12") ? "is" : "is not",
         isValidInt("1e3") ? "is" : "is not");

  int32_t word = 0x01020304;
  swapc_bytes((char *)&word, sizeof word, 1);
  printf("swapped: %08x\n", (unsigned)word);

  /* In return mode a call that would end the program stores its message
   * and returns its "Return mode" value (here 0). */
  satutil_set_error_mode(SATUTIL_ERRORS_RETURN);
  clo_list *list = clo_createList();
  if (list == NULL) return 1;
  satutil_clear_error();
  int value = clo_getInt(list, "count");
  if (satutil_last_error() != NULL)
    printf("value %d, status %d: %s", value, satutil_last_status(), satutil_last_error());
  clo_deleteList(list);
  return 0;
}
