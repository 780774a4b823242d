#!/bin/sh
# One Wine server for the whole test run. Wine starts one with its first
# program and keeps it, and the helper programs it starts, a while after
# the last; they hold on to the output of the test that started them,
# which ctest then waits for. Started here with no output of its own, the
# server and its helpers hold nothing of any test's.
#
#   wine_server.sh start|stop WINEPREFIX WINESERVER WINE
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all
case "$1" in
    start)
        # A server left from the build's own use of Wine ends by itself.
        "$3" -w
        mkdir -p "$WINEPREFIX"
        "$3" -p </dev/null >/dev/null 2>&1
        # Makes the prefix on the first run.
        "$4" cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    stop)
        "$3" -k
        ;;
esac
