#pragma once
// The schema of vangbord.db, as forward-only migrations. The statement texts are part of the
// stored schema's identity (their checksums are recorded), so they must never be edited: a change
// to the schema is a new migration with the next version.

#include <string>
#include <vector>

namespace vb {

struct Migration {
    int version = 0;
    std::string description;
    std::string sql;  // one or more statements, run as one transaction
};

// The program's migrations, ascending by version.
const std::vector<Migration>& vangbordMigrations();

}  // namespace vb
