#!/usr/bin/env bash
# Runs tests/lsp/nvim_session.lua in a headless Neovim with a home of its own.
#   nvim_session.sh NVIM SERVER SOURCE_DIR
set -euo pipefail
nvim=$1
server=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/examples/ode_to_joy.qnt" "$work/song.qnt"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
export QUINTORA_LSP=$server QUINTORA_NVIM_SETUP=$source/editors/nvim/plugin/quintora_lsp.lua \
    QUINTORA_EXAMPLE=$work/song.qnt
"$nvim" --headless --clean -c "luafile $source/tests/lsp/nvim_session.lua" </dev/null
