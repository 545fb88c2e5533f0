-- The Markdown source of an article written in Markdown; NULL for articles written in HTML.
-- The rendered HTML stays in "text", which every page reads.
ALTER TABLE article ADD COLUMN IF NOT EXISTS markdown LONGTEXT NULL;
