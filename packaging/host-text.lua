-- Keeps of a guide page what the sysop of one host reads, for the plain-text README of that
-- host's release files: pandoc -t plain --lua-filter host-text.lua -M host=linux (or windows).
--
-- A page marks what holds on one host only in two ways, and this filter reads both:
--   a region between <!-- NAME --> and <!-- /NAME --> lines, kept only where NAME is the host
--   (linux, windows; any other name, such as source, is for the web pages alone);
--   a paragraph, list item or table row that begins with **Linux:** or **Windows:**, kept,
--   without those words, only on that host.
-- With -M section=HEADING only the part of the page under that heading is kept (the README's
-- account of what the program is). Pictures are left out: a text file cannot show them.

local host = nil
local section = nil
local doc_columns = "79"

local labels = { ["Linux:"] = "linux", ["Windows:"] = "windows" }

-- The host a list of inlines begins with a label for, and the inlines without it.
local function labelled(inlines)
  local first = inlines[1]
  if first and first.t == "Strong" and first.content[1] and first.content[1].t == "Str" then
    local word = pandoc.utils.stringify(first)
    local named = labels[word]
    if named then
      local rest = pandoc.List({})
      for i = 2, #inlines do
        rest:insert(inlines[i])
      end
      if rest[1] and (rest[1].t == "Space" or rest[1].t == "SoftBreak") then
        rest:remove(1)
      end
      -- What followed the label begins the sentence now.
      if rest[1] and rest[1].t == "Str" then
        rest[1].text = rest[1].text:gsub("^%l", string.upper)
      end
      return named, rest
    end
  end
  return nil, inlines
end

-- Whether a block is kept; a labelled paragraph loses its label.
local function keepBlock(block)
  if block.t == "Para" or block.t == "Plain" then
    local named, rest = labelled(block.content)
    if named and named ~= host then
      return false
    end
    block.content = rest
    if #rest == 1 and rest[1].t == "Image" then
      return false
    end
  end
  return true
end

local function marker(block)
  if block.t ~= "RawBlock" or block.format ~= "html" then
    return nil
  end
  local closing, name = block.text:match("^<!%-%-%s*(/?)([%w-]+)%s*%-%->%s*$")
  if not name then
    return nil
  end
  return name, closing == "/"
end

local filterBlocks

-- The blocks of a list item or a cell: the item goes when its first paragraph is another host's.
local function keepItem(blocks)
  if blocks[1] and (blocks[1].t == "Para" or blocks[1].t == "Plain") then
    local named = labelled(blocks[1].content)
    if named and named ~= host then
      return nil
    end
  end
  return filterBlocks(blocks)
end

-- Widths for a table in text of `columns`: a column whose cells are short keeps its longest
-- cell, and the long ones share the rest by their longest cells.
local function widen(tbl, columns)
  local natural = {}
  local function measure(row)
    for i, cell in ipairs(row.cells) do
      local length = utf8.len(pandoc.utils.stringify(cell.contents)) or 0
      natural[i] = math.max(natural[i] or 1, length + 2)
    end
  end
  for _, row in ipairs(tbl.head.rows) do
    measure(row)
  end
  for _, body in ipairs(tbl.bodies) do
    for _, row in ipairs(body.body) do
      measure(row)
    end
  end
  local room = columns - 4 * #tbl.colspecs
  local short, long = 0, 0
  for _, width in ipairs(natural) do
    if width <= 24 then
      short = short + width
    else
      long = long + width
    end
  end
  for i, colspec in ipairs(tbl.colspecs) do
    local width = natural[i]
    if width > 24 and short + long > room then
      width = (room - short) * width / long
    end
    tbl.colspecs[i] = { colspec[1], width / columns }
  end
end

local function filterTable(tbl)
  for _, body in ipairs(tbl.bodies) do
    local rows = pandoc.List({})
    for _, row in ipairs(body.body) do
      local keep = true
      for _, cell in ipairs(row.cells) do
        if keepItem(cell.contents) == nil then
          keep = false
        else
          cell.contents = keepItem(cell.contents)
        end
      end
      if keep then
        rows:insert(row)
      end
    end
    body.body = rows
  end
  widen(tbl, tonumber(pandoc.utils.stringify(doc_columns)) or 79)
  return tbl
end

filterBlocks = function(blocks)
  local kept = pandoc.List({})
  local inside = {}
  local dropping = 0
  for _, block in ipairs(blocks) do
    local name, closing = marker(block)
    if name then
      if closing then
        if inside[name] then
          inside[name] = nil
          if name ~= host then
            dropping = dropping - 1
          end
        end
      else
        inside[name] = true
        if name ~= host then
          dropping = dropping + 1
        end
      end
    elseif dropping == 0 then
      if block.t == "BulletList" or block.t == "OrderedList" then
        local items = pandoc.List({})
        for _, item in ipairs(block.content) do
          local blocksOfItem = keepItem(item)
          if blocksOfItem then
            items:insert(blocksOfItem)
          end
        end
        block.content = items
        if #items > 0 then
          kept:insert(block)
        end
      elseif block.t == "Table" then
        kept:insert(filterTable(block))
      elseif block.t == "BlockQuote" or block.t == "Div" then
        block.content = filterBlocks(block.content)
        kept:insert(block)
      elseif keepBlock(block) then
        kept:insert(block)
      end
    end
  end
  return kept
end

-- The blocks under the heading named `section`, up to the next heading of its level or above.
local function underSection(blocks)
  local kept = pandoc.List({})
  local level = nil
  for _, block in ipairs(blocks) do
    if block.t == "Header" then
      if level and block.level <= level then
        break
      end
      if not level and pandoc.utils.stringify(block) == section then
        level = block.level
      end
    elseif level then
      kept:insert(block)
    end
  end
  return kept
end

function Pandoc(doc)
  host = pandoc.utils.stringify(doc.meta.host or "")
  if host ~= "linux" and host ~= "windows" then
    error("host-text.lua: give -M host=linux or -M host=windows")
  end
  if doc.meta.columns then
    doc_columns = pandoc.utils.stringify(doc.meta.columns)
  end
  if doc.meta.section then
    section = pandoc.utils.stringify(doc.meta.section)
  end
  local blocks = doc.blocks
  if section then
    blocks = underSection(blocks)
    if #blocks == 0 then
      error("host-text.lua: no section " .. section)
    end
  end
  -- Pictures inside a paragraph go too, their words with them.
  blocks = filterBlocks(blocks)
  doc.blocks = pandoc.walk_block(pandoc.Div(blocks), {
    Image = function()
      return {}
    end,
    -- A heading as a text file shows one: underlined, = for a page, - for its parts.
    Header = function(header)
      local words = pandoc.utils.stringify(header)
      if header.level > 2 then
        return pandoc.Para({ pandoc.Str(words) })
      end
      local line = string.rep(header.level == 1 and "=" or "-", utf8.len(words) or #words)
      return pandoc.Para({ pandoc.Str(words), pandoc.LineBreak(), pandoc.Str(line) })
    end,
    -- A marker that pandoc took into a paragraph (no blank line before it) would mark nothing.
    RawInline = function(raw)
      if raw.format == "html" and raw.text:match("^<!%-%-%s*/?[%w-]+%s*%-%->$") then
        error("host-text.lua: " .. raw.text .. " stands inside a paragraph: give it blank lines")
      end
    end,
    -- The text stays ASCII, so that a column is a byte in every tool that counts them.
    Str = function(str)
      str.text = str.text:gsub("\u{2014}", "-")
      return str
    end,
    -- A pipe in a table's code is escaped for the web pages' reader, not for this one.
    Code = function(code)
      code.text = code.text:gsub("\\|", "|")
      return code
    end,
  }).content
  return doc
end
