-- A Neovim session against quintora-lsp, headless: the setup file from
-- editors/nvim starts the server on an example, a line is changed into a
-- fault, and its diagnostic must come with the right code, line and column;
-- a hover on a note and the document's symbols; a warning, a hover on a
-- command, completion and definition; formatting a squeezed line back into
-- its columns; then the client stops the server, which must exit with
-- status 0.
-- Environment: QUINTORA_LSP (the server), QUINTORA_NVIM_SETUP (the setup
-- file), QUINTORA_EXAMPLE (a score to open, copied by the caller).
local function fail(message)
  io.stderr:write("FAIL: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local ok, err = pcall(function()
  vim.g.quintora_lsp_cmd = { os.getenv("QUINTORA_LSP") }
  vim.cmd("luafile " .. os.getenv("QUINTORA_NVIM_SETUP"))
  vim.cmd("edit " .. os.getenv("QUINTORA_EXAMPLE"))
  if vim.bo.filetype ~= "quintora" then
    error("the setup file gave the example no file type quintora")
  end
  local client
  if not vim.wait(10000, function()
    client = vim.lsp.get_active_clients()[1]
    return client ~= nil and client.initialized
  end, 20) then
    error("the server did not answer initialize within 10 s")
  end
  local exit_code = nil
  local on_exit = client.config.on_exit
  client.config.on_exit = function(code, signal, id)
    exit_code = code
    if on_exit then
      on_exit(code, signal, id)
    end
  end
  -- A clean example: no diagnostic. Then line 12 (index 11) gets a
  -- lower-case command at its ninth column.
  vim.wait(500, function() return false end, 20)
  if #vim.diagnostic.get(0) ~= 0 then
    error("diagnostics on a clean example: " .. vim.inspect(vim.diagnostic.get(0)))
  end
  vim.api.nvim_buf_set_lines(0, 11, 12, false, { "Q 0 2 4 q 0" })
  local found
  if not vim.wait(10000, function()
    found = vim.diagnostic.get(0)
    return #found > 0
  end, 20) then
    error("no diagnostic within 10 s of the change")
  end
  local d = found[1]
  local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
  if #found ~= 1 or tonumber(code) ~= 2 or d.lnum ~= 11 or d.col ~= 8 then
    error("wrong diagnostic: " .. vim.inspect(found))
  end
  if not d.message:find("commands are upper case: Q", 1, true) then
    error("no hint in: " .. d.message)
  end
  -- The fault put right (a comment again): the diagnostic goes.
  vim.api.nvim_buf_set_lines(0, 11, 12, false, { "/ Q 0 2 4 Q 0" })
  if not vim.wait(10000, function() return #vim.diagnostic.get(0) == 0 end, 20) then
    error("the diagnostic stayed after the fault was put right")
  end
  -- Hover on the first note of line 21 ("Q 3' ..."), and the parts.
  local uri = vim.uri_from_bufnr(0)
  local answers = vim.lsp.buf_request_sync(0, "textDocument/hover", {
    textDocument = { uri = uri }, position = { line = 20, character = 2 },
  }, 10000)
  local hover = answers and answers[client.id] and answers[client.id].result
  if not hover or not hover.contents.value:find("semitone 43 of 72", 1, true) then
    error("wrong hover: " .. vim.inspect(answers))
  end
  answers = vim.lsp.buf_request_sync(0, "textDocument/documentSymbol", {
    textDocument = { uri = uri },
  }, 10000)
  local symbols = answers and answers[client.id] and answers[client.id].result
  if not symbols or symbols[2].name ~= "P01" or symbols[2].children[1].name ~= "M1" then
    error("wrong symbols: " .. vim.inspect(answers))
  end
  -- A trap: voice 2 of the last measure with no length letter of its own.
  vim.api.nvim_buf_set_lines(0, 44, 45, false, { "W 8 V2 3 M17" })
  if not vim.wait(10000, function()
    found = vim.diagnostic.get(0)
    return #found > 0
  end, 20) then
    error("no warning within 10 s of the change")
  end
  d = found[1]
  code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
  if #found ~= 1 or code ~= "W3" or d.severity ~= vim.diagnostic.severity.WARN
      or d.lnum ~= 44 or d.col ~= 7 then
    error("wrong warning: " .. vim.inspect(found))
  end
  -- Hover on a command: the key signature of line 13.
  answers = vim.lsp.buf_request_sync(0, "textDocument/hover", {
    textDocument = { uri = uri }, position = { line = 12, character = 1 },
  }, 10000)
  hover = answers and answers[client.id] and answers[client.id].result
  if not hover or not hover.contents.value:find("D major / B minor", 1, true) then
    error("wrong hover on K2#: " .. vim.inspect(answers))
  end
  -- Completion offers the measure of five voices.
  answers = vim.lsp.buf_request_sync(0, "textDocument/completion", {
    textDocument = { uri = uri }, position = { line = 43, character = 0 },
  }, 10000)
  local items = answers and answers[client.id] and answers[client.id].result or {}
  local skeleton = false
  for _, item in ipairs(items) do
    skeleton = skeleton or item.label == "measure of five voices"
  end
  if not skeleton then
    error("no measure of five voices among: " .. vim.inspect(items))
  end
  -- From R01 (line 28) to its P01 (line 20).
  answers = vim.lsp.buf_request_sync(0, "textDocument/definition", {
    textDocument = { uri = uri }, position = { line = 27, character = 1 },
  }, 10000)
  local target = answers and answers[client.id] and answers[client.id].result
  if not target or target.range.start.line ~= 19 or target.range.start.character ~= 0 then
    error("wrong definition: " .. vim.inspect(answers))
  end
  -- Formatting lines the voices up again: line 22 (index 21) squeezed to
  -- one space a gap comes back to the columns of its part; formatting the
  -- result again changes nothing.
  local aligned = vim.api.nvim_buf_get_lines(0, 20, 23, false)
  vim.api.nvim_buf_set_lines(0, 21, 22, false, { "Q 5 4 3 2 V2 Q 3 2 1 0 V3 H -2 -3 V4 H 1 -2 M2" })
  vim.wait(500, function() return false end, 20)
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ timeout_ms = 10000 })
  else
    vim.lsp.buf.formatting_sync(nil, 10000)  -- Neovim 0.7
  end
  local now = vim.api.nvim_buf_get_lines(0, 20, 23, false)
  if not vim.deep_equal(now, aligned) then
    error("formatting gave " .. vim.inspect(now) .. ", not " .. vim.inspect(aligned))
  end
  vim.wait(500, function() return false end, 20)
  answers = vim.lsp.buf_request_sync(0, "textDocument/formatting", {
    textDocument = { uri = uri }, options = { tabSize = 4, insertSpaces = true },
  }, 10000)
  local again = answers and answers[client.id] and answers[client.id].result
  if again == nil or #again ~= 0 then
    error("formatting twice changed more: " .. vim.inspect(answers))
  end
  client.stop()
  if not vim.wait(10000, function() return exit_code ~= nil end, 20) then
    error("the server did not exit within 10 s of shutdown")
  end
  if exit_code ~= 0 then
    error("the server exited with status " .. tostring(exit_code))
  end
end)
if not ok then
  fail(tostring(err))
else
  io.stdout:write("neovim session: diagnostic code 2 at 12:9, cleared; hover and symbols; "
    .. "warning W3 at 45:8; hover on K2#, completion, definition; formatting; server exit 0\n")
  vim.cmd("qall!")
end
