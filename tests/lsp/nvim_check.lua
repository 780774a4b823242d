-- Run inside a headless Neovim that opened a description with two errors
-- through editors/nvim/dscc-lsp.lua: waits for the diagnostics, checks them
-- through vim.diagnostic.get(), jumps to a definition and checks the
-- cursor. Writes "ok" or what went wrong to $NVIM_CHECK_RESULT.
local result = os.getenv('NVIM_CHECK_RESULT')

local function finish(text)
  local f = io.open(result, 'w')
  f:write(text)
  f:close()
  vim.cmd('qall!')
end

local function check()
  local bufnr = vim.api.nvim_get_current_buf()
  if vim.bo[bufnr].filetype ~= 'dsc' then
    return 'the buffer has file type ' .. vim.bo[bufnr].filetype
  end
  if not vim.wait(20000, function() return #vim.diagnostic.get(bufnr) >= 2 end, 20) then
    return 'no diagnostics: ' .. vim.inspect(vim.diagnostic.get(bufnr))
  end
  local d = vim.diagnostic.get(bufnr)
  table.sort(d, function(a, b) return a.lnum < b.lnum end)
  if #d ~= 2 then return 'diagnostics: ' .. vim.inspect(d) end
  local expected = {
    { line = tonumber(os.getenv('FIRST_ERROR_LINE')), code = 49, text = 'illegal FORMAT definition: BLOKSIZE' },
    { line = tonumber(os.getenv('SECOND_ERROR_LINE')), code = 19, text = 'undeclared table name: mian' },
  }
  for i, e in ipairs(expected) do
    if d[i].lnum ~= e.line - 1 or d[i].message ~= e.text or tonumber(d[i].code) ~= e.code
        or d[i].severity ~= vim.diagnostic.severity.ERROR then
      return 'diagnostic ' .. i .. ': ' .. vim.inspect(d[i])
    end
  end

  -- Go to the definition of the table called on the call line: its header.
  local call_line = tonumber(os.getenv('CALL_LINE'))
  local call_column = tonumber(os.getenv('CALL_COLUMN'))
  vim.api.nvim_win_set_cursor(0, { call_line, call_column })
  vim.lsp.buf.definition()
  local header_line = tonumber(os.getenv('HEADER_LINE'))
  if not vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] == header_line end, 20) then
    return 'the cursor stayed at ' .. vim.inspect(vim.api.nvim_win_get_cursor(0))
  end
  return 'ok'
end

local ok, text = pcall(check)
finish(ok and text or ('error: ' .. tostring(text)))
