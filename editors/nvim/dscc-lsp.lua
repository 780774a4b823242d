-- Neovim (0.7 and later): description files (*.dsc) get the file type
-- "dsc", and every such buffer is attached to one dscc-lsp server, which
-- shows the compiler's messages as diagnostics and serves go to
-- definition, references, rename, the outline, hover and completion.
--
-- Load it from your init.lua:  dofile('/path/to/dscc/editors/nvim/dscc-lsp.lua')
-- or copy it into ~/.config/nvim/plugin/. The server is the dscc-lsp found
-- in $PATH; set vim.g.dscc_lsp_cmd = { '/path/to/dscc-lsp' } before loading
-- to use another.

vim.cmd([[autocmd BufRead,BufNewFile *.dsc setfiletype dsc]])

local client_id = nil

local function attach(bufnr)
  if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
    local name = vim.api.nvim_buf_get_name(bufnr)
    client_id = vim.lsp.start_client({
      name = 'dscc-lsp',
      cmd = vim.g.dscc_lsp_cmd or { 'dscc-lsp' },
      root_dir = vim.fn.fnamemodify(name, ':p:h'),
    })
  end
  if client_id then
    vim.lsp.buf_attach_client(bufnr, client_id)
  end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'dsc',
  callback = function(args) attach(args.buf) end,
})
