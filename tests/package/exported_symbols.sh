#!/usr/bin/env bash
# The shared SDK exports exactly the functions include/quorsdk.h declares (as
# code, nothing else), under the versioned SONAME.
#   exported_symbols.sh <library> <header> <expected SONAME>
set -euo pipefail
library=$1 header=$2 soname=$3

declared=$(sed -nE 's/^QUORSDK_API [^(]*[ *](quor[A-Za-z0-9]+)\(.*/T \1/p' "$header" | sort)
exported=$(nm -D --defined-only "$library" | awk '{print $2, $3}' | sort)
if [ -z "$declared" ]; then
  echo "no API function found in $header" >&2
  exit 1
fi
if [ "$declared" != "$exported" ]; then
  echo "exports of $library differ from the API of $header (< declared, > exported):" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi

actual=$(readelf -d "$library" | sed -nE 's/.*Library soname: \[(.*)\]/\1/p')
if [ "$actual" != "$soname" ] || [[ ! "$soname" =~ ^libquorsdk\.so\.[0-9]+\.[0-9]+$ ]]; then
  echo "SONAME of $library is '$actual', expected $soname (libquorsdk.so.<major>.<minor>)" >&2
  exit 1
fi
echo "$(echo "$declared" | wc -l) API functions exported, SONAME $actual"
