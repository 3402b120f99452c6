// The message catalogue: texts by "domain/Name" key, read on demand from one
// ".msg" file per domain in the data folder and in plug-in folders.
#pragma once
#include "MessageText.h"

// A new text for key (the caller deletes it), or null when the key is absent.
// The first call of the process indexes the data folder and loads "kuvra";
// when "base/OK" is then missing, it alerts and ends the process with status 1.
MessageText* message_lookup(const QORString& key);
// Reads the domain's file unless the domain was already loaded or tried.
void message_load_domain(const QORString& domain);
// Enters every ".msg" file of folder in the file index, by its base name.
void message_index_folder(const QORString& folder);

// Test hook: forgets every text and index entry and re-arms the first-use
// loading, which then indexes first_use_folder (the data folder when null).
void message_catalogue_reset(const QORString& first_use_folder = QORString());
