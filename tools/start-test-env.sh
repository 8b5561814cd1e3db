#!/usr/bin/env bash
# Runs the given command (the test runner) with what every test needs around it.
set -u
exec "$@"
