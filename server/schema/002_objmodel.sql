-- Named colours of each user: one JSON object, member per colour key.
ALTER TABLE Users ADD COLUMN ColorsParams TEXT NOT NULL DEFAULT '';
