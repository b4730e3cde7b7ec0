#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/printing/printing.h"

extern char** environ;

namespace platform::printing {

void NotifyDesktop(const std::string& summary, const std::string& body) {
  // Notices already shown are reaped here rather than waited for: a desktop without a
  // notification service may keep notify-send for a while, and the log book goes on.
  static std::vector<pid_t> running;
  std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  // Without a session bus there is no service to show it, and asking would start a bus.
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!(bus && *bus) && !(runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)) return;
  // The desktop entry's name lets the notification service show the log book's own
  // name and icon, and group its notices.
  std::vector<std::string> args = {
      "notify-send", "--app-name=logbook", "--icon=logbook", "--hint=string:desktop-entry:logbook", "--", summary,
      body};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // No notify-send, no notice: nothing else depends on it.
  if (posix_spawnp(&pid, "notify-send", &actions, nullptr, argv.data(), environ) == 0) running.push_back(pid);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace platform::printing
