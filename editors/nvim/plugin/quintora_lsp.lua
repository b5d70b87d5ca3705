-- Quintora in Neovim: *.qnt files are Quintora scores, and quintora-lsp
-- checks each as you type (the compile error at its place, with its code and
-- a hint). Copy this folder's plugin/ into ~/.config/nvim/ (or add the
-- folder to 'runtimepath'). The program is found on PATH; to use another,
-- set vim.g.quintora_lsp_cmd = { "/path/to/quintora-lsp" } before it loads.
-- Works with Neovim 0.7 and later (vim.lsp.start from 0.8 on).

vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, {
  pattern = "*.qnt",
  callback = function()
    vim.bo.filetype = "quintora"
  end,
})

local function root_of(path)
  local dir = vim.fn.fnamemodify(path, ":p:h")
  local git = vim.fn.finddir(".git", dir .. ";")
  if git ~= "" then
    return vim.fn.fnamemodify(git, ":p:h:h")
  end
  return dir
end

local client_id = nil

vim.api.nvim_create_autocmd("FileType", {
  pattern = "quintora",
  callback = function(args)
    local config = {
      name = "quintora-lsp",
      cmd = vim.g.quintora_lsp_cmd or { "quintora-lsp" },
      root_dir = root_of(vim.api.nvim_buf_get_name(args.buf)),
    }
    if vim.lsp.start then
      vim.lsp.start(config, { bufnr = args.buf })
      return
    end
    -- Neovim 0.7: one client for every score, attached to each buffer.
    if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
      client_id = vim.lsp.start_client(config)
    end
    if client_id then
      vim.lsp.buf_attach_client(args.buf, client_id)
    end
  end,
})
