#!/usr/bin/env bash
# Installs the repaired wheel of scripts/wheel.sh (dist/) with its Dask extra
# into a fresh virtual environment and runs the Python tests against it, with
# the program of the host build (build/quor_resize, from scripts/test.sh) for
# the byte comparisons.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

venv=build-wheel/test-venv
rm -rf "$venv"
/usr/bin/python3 -m venv "$venv"
wheel=$(ls dist/quor_resize-*.whl)
"$venv/bin/pip" install -q "$wheel[dask]" pytest pillow
# The tests must import the installed package, not a build tree.
cd "$venv"
bin/python -c 'import quor, sys; sys.exit(0 if quor.__file__.startswith(sys.prefix) else "quor not from the wheel: " + quor.__file__)'
QUOR_RESIZE="$repo/build/quor_resize" bin/python -m pytest -q -p no:cacheprovider "$repo/tests/python"
