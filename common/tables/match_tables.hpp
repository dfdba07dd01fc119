#pragma once
// The tables a field is matched against: its parameter, its model and its
// level's name.

#include "console/messages.hpp"
#include "tables/config_tables.hpp"
#include "tables/level_names.hpp"

namespace ingest {

struct MatchTables {
  const ParameterTable& parameters;
  const ModelTable& models;
  LevelNames& levels;  // loads the level table when first asked
  MessageServices& msgs;
};

}  // namespace ingest
