// timestamp: the local time, printed on stdout.
#include <satutil/table.h>

#include <cstdio>
#include <ctime>

void timestamp() {
  // One buffer per thread: threads that print time stamps at once do not
  // share it.
  static thread_local char time_buffer[40];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(time_buffer, sizeof time_buffer, "%d %B %Y %I:%M:%S %p", &local) == 0)
    time_buffer[0] = '\0';
  std::printf("%s\n", time_buffer);
}
