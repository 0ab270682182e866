/*
 * Writes a bash script into a temporary folder and talks to it through files there. The plan goes
 * in as "steps"; the script leaves "ran" when it starts, a numbered reply for a visit, and "done"
 * at the end. Plan must come before the start it is meant for, and Reply waits for that start's
 * "done".
 */
#include "support/ScriptedBrowser.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/files/Files.h"

namespace duvran::testing {

namespace {

// The visits run in a background subshell cut off from the caller's input and output, so the
// script exits at once. Steps are numbered by position: after "silent right" the reply is in
// reply-2. "wrong" turns state=abc into state=xabc.
constexpr std::string_view kScript = R"(#!/bin/bash
dir=$(dirname "$0")
touch "$dir/ran"
url="$1"
read -r -a steps < "$dir/steps"
for step in "${steps[@]}"; do [ "$step" = fail ] && exit 3; done
rest="${url#http://}"; hostport="${rest%%/*}"; path="/${rest#*/}"
visit() {
  exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}" || return
  printf 'GET %s HTTP/1.1\r\nHost: %s\r\n\r\n' "$1" "$hostport" >&3
  cat <&3 > "$2"
  exec 3<&-
}
(
  n=0
  for step in "${steps[@]}"; do
    n=$((n+1))
    case "$step" in
      right) visit "$path" "$dir/reply-$n" ;;
      wrong) visit "${path/state=/state=x}" "$dir/reply-$n" ;;
      favicon) visit /favicon.ico "$dir/reply-$n" ;;
      silent) exec 4<>"/dev/tcp/${hostport%:*}/${hostport##*:}"; sleep 0.2 ;;
    esac
  done
  exec 4<&-
  touch "$dir/done"
) </dev/null >/dev/null 2>&1 &
exit 0
)";

}  // namespace

ScriptedBrowser::ScriptedBrowser() : program_(dir_.Write("browser", kScript)) {
    ::chmod(program_.c_str(), 0755);
}

void ScriptedBrowser::Plan(const std::string& steps) const {
    dir_.Write("steps", steps + "\n");
    // Without this, Reply would take the end of an earlier run for the end of this one.
    std::filesystem::remove(dir_ / "done");
}

std::string ScriptedBrowser::Reply(int visit) const {
    using namespace std::chrono_literals;
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir_ / "done"); ++i)
        std::this_thread::sleep_for(10ms);
    const std::string path = dir_ / ("reply-" + std::to_string(visit));
    return std::filesystem::exists(path) ? files::ReadAllBytes(path) : "(none)";
}

bool ScriptedBrowser::Ran() const {
    return std::filesystem::exists(dir_ / "ran");
}

void ScriptedBrowser::Forget() const {
    std::filesystem::remove(dir_ / "ran");
}

}  // namespace duvran::testing
