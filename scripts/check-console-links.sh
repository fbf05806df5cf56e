#!/bin/bash
# The console does no I/O and knows no terminal: its archive refers to no input, output, terminal,
# signal or environment function of the C library, and to nothing the terminal's archive defines.
# Usage: check-console-links.sh <libconsole.a> <libterminal.a>
set -euo pipefail
console=$1
terminal=$2

undefined=$(nm -u --format=posix "$console" | awk 'NF >= 2 {print $1}' | sort -u)
# The C library's names, with the _chk forms and the leading underscores of fortified builds.
io='^_*(read|write|pread|pwrite|readv|writev|open|openat|close|creat|poll|ppoll|select|pselect|ioctl|fcntl|tcgetattr|tcsetattr|tcflush|tcdrain|isatty|ttyname|pipe|pipe2|dup|dup2|signal|sigaction|sigaltstack|sigprocmask|kill|raise|getenv|setlocale|nl_langinfo|fopen|fdopen|fwrite|fread|fputs|fputc|putc|puts|putchar|printf|fprintf|vfprintf|dprintf|fflush|getchar|fgets|mmap|dlopen|atexit|_exit|exit)(64)?(_chk)?$|^_ZSt(4cout|4cerr|4clog|3cin)$'
status=0
if io_used=$(grep -E "$io" <<<"$undefined"); then
  echo "the console calls input or output itself:"
  echo "$io_used"
  status=1
fi
defined=$(nm --defined-only --extern-only --format=posix "$terminal" | awk 'NF >= 2 && $2 ~ /^[TDBRVWu]$/ {print $1}' | sort -u)
if crossing=$(comm -12 <(echo "$undefined") <(echo "$defined") | grep .); then
  echo "the console refers to the terminal:"
  c++filt <<<"$crossing"
  status=1
fi
[ "$status" -eq 0 ] && echo "the console refers to $(wc -l <<<"$undefined") outside names, none of them input, output or the terminal's"
exit "$status"
