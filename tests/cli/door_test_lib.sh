# Sourced by the marrow-assets process tests: a scratch folder that goes when the test ends,
# fail() that counts instead of stopping, so one run reports every broken check, and finish.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The verdict: the passing line, or the number of failures and exit 1 (an exit status of the
# count itself would wrap to success at 256).
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "$1"
}
