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
        # The prefix is this build's own: a server left in it, from the
        # build's use of Wine or a run that was stopped, has no one to serve.
        "$3" -k 2>/dev/null || true
        mkdir -p "$WINEPREFIX"
        # Gone by itself half a minute after the last program, should stop
        # never come.
        "$3" -p30 </dev/null >/dev/null 2>&1
        # Makes the prefix on the first run.
        "$4" cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    stop)
        "$3" -k
        ;;
esac
