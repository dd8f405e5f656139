-- Neovim 0.7 as a real client of vbfmt --lsp: it formats a buffer, a range
-- and the lines around a line end just typed, receives diagnostics as the
-- buffer changes, asks for folding ranges and symbols, and stops the
-- server. Run headless by ctest:
--   VBFMT=path/to/vbfmt nvim --headless --clean -u NONE -c "luafile tests/nvim_lsp_client.lua"
-- Exits with status 0 if every check holds, and 1 after printing each
-- mismatch otherwise.

local vbfmt = os.getenv('VBFMT')
local failures = 0
local timeout = 20000

local function say(text)
  io.stdout:write(text .. '\n')
end

local function fail(what, got, expected)
  failures = failures + 1
  io.stdout:write('FAIL ' .. what .. '\n  got:      ' .. vim.inspect(got) .. '\n  expected: ' .. vim.inspect(expected) .. '\n')
end

local function expect(what, got, expected)
  if vim.deep_equal(got, expected) then
    say('ok   ' .. what)
  else
    fail(what, got, expected)
  end
end

local function lines(buffer)
  return vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
end

local function write_file(path, text)
  local file = assert(io.open(path, 'wb'))
  file:write(text)
  file:close()
end

-- A scratch folder with an .editorconfig, which the server and the command
-- line both read: four spaces, whatever Neovim's own options say.
local folder = vim.fn.tempname()
vim.fn.mkdir(folder, 'p')
write_file(folder .. '/.editorconfig', 'root = true\n[*.bas]\nindent_style = space\nindent_size = 4\n')

local exit_code = nil
local initialized = false
local client_id = nil

-- Opens `text` as the file `name` in the folder, attached to the server.
local function open(name, text)
  local path = folder .. '/' .. name
  write_file(path, text)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)
  return buffer, path
end

-- Waits until `ready` holds; a failure named `what` if it never does.
local function wait_for(what, ready)
  if not vim.wait(timeout, ready, 20) then
    fail(what .. ' (timed out)', nil, true)
    return false
  end
  return true
end

local function diagnostic_messages(buffer)
  local messages = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
    table.insert(messages, (diagnostic.lnum + 1) .. ': ' .. diagnostic.message)
  end
  table.sort(messages)
  return messages
end

local function request(buffer, method, params)
  local responses = vim.lsp.buf_request_sync(buffer, method, params, timeout)
  local response = responses and responses[client_id]
  if not response or response.err then
    fail(method, response and response.err, 'a result')
    return nil
  end
  return response.result
end

local function main()
  client_id = vim.lsp.start_client({
    name = 'vbfmt',
    cmd = { vbfmt, '--lsp' },
    root_dir = folder,
    on_init = function()
      initialized = true
    end,
    on_exit = function(code)
      exit_code = code
    end,
  })
  assert(client_id, 'vbfmt --lsp did not start')
  wait_for('initialize', function()
    return initialized
  end)

  -- Formatting the whole buffer gives what the command line gives.
  local module = table.concat({
    'Attribute VB_Name = "Module1"',
    'Public Sub Main()',
    'Dim i As Long  ',
    '\tFor i = 1 To 10',
    'If i Mod 2 = 0 Then',
    '  Debug.Print i',
    'Else',
    '        Debug.Print -i',
    'End If',
    'Next',
    'End Sub',
    '',
  }, '\n')
  local buffer, path = open('Module1.bas', module)
  wait_for('diagnostics of a balanced module', function()
    return #vim.diagnostic.get(buffer) == 0 and vim.lsp.buf_is_attached(buffer, client_id)
  end)
  vim.lsp.buf.formatting_sync(nil, timeout)
  local expected = vim.fn.systemlist({ vbfmt, '--stdin-filename', path }, module)
  expect('formatting_sync gives what vbfmt --stdin-filename gives', lines(buffer), expected)
  expect('vbfmt --stdin-filename succeeded', vim.v.shell_error, 0)

  -- Formatting a range changes its lines alone.
  local ranged = table.concat({ 'Sub A()', 'x = 1', 'y = 2', 'z = 3', 'End Sub', '' }, '\n')
  local range_buffer = open('Ranged.bas', ranged)
  wait_for('attached', function()
    return vim.lsp.buf_is_attached(range_buffer, client_id)
  end)
  local before = vim.b.changedtick
  -- Rows from 1, columns from 0, the end column taken in: lines 3 and 4.
  vim.lsp.buf.range_formatting({}, { 3, 0 }, { 4, 0 })
  wait_for('range formatting', function()
    return vim.b.changedtick ~= before
  end)
  expect('range_formatting re-indents the lines of the range alone', lines(range_buffer),
    { 'Sub A()', 'x = 1', '    y = 2', '    z = 3', 'End Sub' })

  -- Diagnostics come on open and follow each change.
  local broken = open('Broken.bas', 'Sub B()\n    For i = 1 To 2\n    End If\n    Next\nEnd Sub\n')
  wait_for('diagnostics of a broken module', function()
    return #vim.diagnostic.get(broken) > 0
  end)
  expect('diagnostics on open', diagnostic_messages(broken), { "3: 'End If' closes 'For' opened at line 2" })
  local related = vim.diagnostic.get(broken)[1].user_data.lsp.relatedInformation
  expect('the line that opened the block', related and related[1].location.range.start.line, 1)
  vim.api.nvim_buf_set_lines(broken, 2, 3, false, { '        x = i' })
  wait_for('diagnostics cleared after a change', function()
    return #vim.diagnostic.get(broken) == 0
  end)
  expect('no diagnostics once the change mends the block', diagnostic_messages(broken), {})
  vim.api.nvim_buf_set_lines(broken, 3, 4, false, { '    Loop' })
  wait_for('diagnostics after a second change', function()
    return #vim.diagnostic.get(broken) > 0
  end)
  expect('diagnostics after the change', diagnostic_messages(broken),
    { "4: 'Loop' closes 'For' opened at line 2", "5: 'End Sub' closes 'For' opened at line 2" })

  -- A line end typed after End If: the line moves out and the new line
  -- gets its blanks, from the lines above alone.
  local typing = open('Typing.bas', 'Sub C()\n    If a Then\n        x = 1\n        End If\n\n')
  wait_for('attached', function()
    return vim.lsp.buf_is_attached(typing, client_id)
  end)
  local edits = request(typing, 'textDocument/onTypeFormatting', {
    textDocument = vim.lsp.util.make_text_document_params(typing),
    position = { line = 4, character = 0 },
    ch = '\n',
    options = { tabSize = 4, insertSpaces = true },
  })
  if edits then
    vim.lsp.util.apply_text_edits(edits, typing, 'utf-16')
  end
  expect('onTypeFormatting after End If', lines(typing), { 'Sub C()', '    If a Then', '        x = 1', '    End If', '    ' })

  -- Folding ranges: the procedure, the If and each of its arms.
  local ranges = request(typing, 'textDocument/foldingRange', {
    textDocument = vim.lsp.util.make_text_document_params(buffer),
  })
  local folds = {}
  for _, range in ipairs(ranges or {}) do
    table.insert(folds, range.startLine .. '-' .. range.endLine)
  end
  expect('folding ranges', folds, { '1-9', '3-8', '4-7', '4-5', '6-7' })

  local symbols = request(buffer, 'textDocument/documentSymbol', {
    textDocument = vim.lsp.util.make_text_document_params(buffer),
  })
  expect('document symbols', symbols and { symbols[1].name, symbols[1].detail }, { 'Main', 'Sub' })

  -- Stopping the client shuts the server down; it exits with status 0.
  vim.lsp.stop_client(client_id)
  wait_for('the server to exit', function()
    return exit_code ~= nil
  end)
  expect('the exit status after shutdown and exit', exit_code, 0)
end

local ok, problem = pcall(main)
if not ok then
  fail('the client script', problem, 'no error')
end
vim.fn.delete(folder, 'rf')
if failures > 0 then
  say(failures .. ' check(s) failed')
  vim.cmd('cquit 1')
end
say('every check passed')
vim.cmd('qall!')
