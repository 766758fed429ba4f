// The suite's server objects for the embedded engine: login check, the role TARVO_USER,
// TARVO.SET_NLS_PARAMETERS, TARVO.PKG_TARVO (session company), TARVO.PERMISSAO_EMPRESA and the
// per-session filter-value table TARVO.CLAUSULA_IN.
#pragma once

#include <string>

#include "platform/db/sqlite/sqlite_backend.h"

namespace r08::suite {

// The session set-up that turns an SQLite file made by CreateSuiteDatabase into the suite's
// server for one connection.
db::sqlite::SessionSetup SuiteSessionSetup();

// A backend factory for connections to the embedded suite.
std::unique_ptr<db::Backend> MakeSuiteBackend();

// Salted SHA-256 of a password, as the server's catalog stores it.
std::string PasswordHash(const std::string& salt, const std::string& password);

}  // namespace r08::suite
