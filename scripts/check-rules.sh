#!/usr/bin/env bash
# Rules a compiler cannot see: the program never starts a shell or another process.
set -euo pipefail
cd "$(dirname "$0")/.."
if grep -rnE '\b(system|popen|execl|execlp|execle|execv|execvp|execvpe|posix_spawn[p]?)\s*\(' src tools; then
    echo "check-rules: the program must not start a shell or another process" >&2
    exit 1
fi
