#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format asks for, and names the files.
# Run `git ls-files '*.cpp' '*.h' | xargs clang-format -i` to apply the layout.
set -euo pipefail
cd "$(dirname "$0")/.."

bad=()
while IFS= read -r file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  printf 'Not laid out as .clang-format asks (clang-format -i FILE mends it):\n'
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "clang-format: every tracked C++ file is laid out"
