#!/bin/sh
# A real editor as the client: headless Neovim with editors/nvim/dscc-lsp.lua
# opens a description with two errors, waits for dscc-lsp's diagnostics,
# checks them through vim.diagnostic.get() and jumps to a definition.
#   nvim_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) where nvim is missing.
set -eu
build_dir=$1
source_dir=$2
command -v nvim >/dev/null 2>&1 || { echo "SKIPPED: nvim is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -e 's/^BLOCKSIZE: 64/BLOKSIZE: 64/' -e 's/! main !/! mian !/' "$source_dir/examples/z80.dsc" >"$work/cpu.dsc"
line_of() { grep -n -F "$1" "$work/cpu.dsc" | head -1 | cut -d: -f1; }
FIRST_ERROR_LINE=$(line_of 'BLOKSIZE: 64')
SECOND_ERROR_LINE=$(line_of '! mian !')
# The first call of reg8, and the header of its table.
CALL_LINE=$(line_of 'reg8[$1] ","')
CALL_COLUMN=$(grep -F 'reg8[$1] ","' "$work/cpu.dsc" | head -1 | awk '{ print index($0, "reg8") }')
HEADER_LINE=$(line_of '%%reg8')
export FIRST_ERROR_LINE SECOND_ERROR_LINE CALL_LINE CALL_COLUMN HEADER_LINE
export NVIM_CHECK_RESULT="$work/result"

cat >"$work/init.lua" <<LUA
vim.g.dscc_lsp_cmd = { '$build_dir/dscc-lsp' }
dofile('$source_dir/editors/nvim/dscc-lsp.lua')
LUA
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
    timeout 60 nvim --headless -n -i NONE -u "$work/init.lua" \
    -c "luafile $source_dir/tests/lsp/nvim_check.lua" "$work/cpu.dsc" </dev/null >"$work/nvim.log" 2>&1 || true
result=$(cat "$work/result" 2>/dev/null || echo "no result; nvim said: $(cat "$work/nvim.log")")
[ "$result" = ok ] || { echo "FAILED: $result"; exit 1; }
echo "Neovim showed the two errors and jumped to the definition"
