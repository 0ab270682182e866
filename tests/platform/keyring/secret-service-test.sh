#!/bin/sh
# Runs the LiveSecretService tests of the platform test binary against real D-Bus set-ups: an
# unlocked keyring daemon on a private session bus (which one test locks), a store of the test's own
# that hides a locked collection's items, a bus without any keyring service, and no bus at all. Each
# gets its own HOME and XDG_RUNTIME_DIR. A missing tool is a failure, never a skip.
# Usage: secret-service-test.sh PATH-TO-duvran_platform_tests
set -eu
binary=$1
for tool in dbus-run-session dbus-daemon dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "secret-service-test: $tool is missing; run scripts/install-deps" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# run SITUATION TEST-NAME COMMAND...: one test, which must run and pass (a skip fails here).
run() {
    situation=$1
    test=$2
    shift 2
    mkdir -m 700 "$work/$situation" "$work/$situation/home" "$work/$situation/run"
    log="$work/$situation/log"
    status=0
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
        HOME="$work/$situation/home" XDG_RUNTIME_DIR="$work/$situation/run" \
        DUVRAN_TEST_SECRET_SERVICE="$situation" \
        "$@" "$binary" "--gtest_filter=LiveSecretService.$test" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test\.' "$log" || grep -q '^\[  SKIPPED \]' "$log"; then
        cat "$log"
        echo "secret-service-test: $situation: LiveSecretService.$test did not pass (exit $status)" >&2
        exit 1
    fi
    echo "secret-service-test: $situation: LiveSecretService.$test passed"
}

# A keyring daemon unlocked with a throw-away password, so that it stores without asking anyone.
for test in StoresReadsReplacesAndClearsKeys ACallAskedAfterTheStopIsNeverSent ALockedItemIsNoAnswerNeverNothing \
    AnotherCollectionLockedTellsNothingOfTheProgramsKeys; do
    rm -rf "$work/session"
    run session "$test" \
        dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' sh
done

# A store of the test's own that lists nothing of a locked collection, on a private bus the test
# starts itself: only dbus-daemon is needed around it.
for test in StoresReadsReplacesAndClearsKeys ACallAskedAfterTheStopIsNeverSent \
    AStoreThatHidesALockedCollectionIsNoAnswerNeverNothing AnotherCollectionLockedTellsNothingOfTheProgramsKeys \
    KeysInTwoCollectionsAreToldAsTheCollectionsShowThem; do
    rm -rf "$work/hiding"
    run hiding "$test" env
done

# A session bus that can start no service at all.
cat >"$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
run absent ABusWithoutTheServiceIsAbsent dbus-run-session --config-file="$work/bus.conf" --

# No bus: the variables are gone, and then a bus address that leads nowhere.
run out-of-reach WithoutASessionBusTheKeyringIsOutOfReach env
rm -rf "$work/out-of-reach"
run out-of-reach WithoutASessionBusTheKeyringIsOutOfReach env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
