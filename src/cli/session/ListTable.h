// A list printed as a table that needs every row at once (to sort them, size its columns or look
// across rows): the rows are read leniently as T a page at a time and only the typed rows are kept,
// never the pages' text; with json or yaml the rows are written as their pages arrive.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/session/Session.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct ListTable {
    // Every page of the route, printed: with json or yaml as Session::ReadRows writes it, each row
    // through the redaction of T; in the table
    // format `print` gets every row once every page has come and gives the exit code. A failed page
    // ends the read with its failure and prints no table. A row that doesn't read as T throws
    // json::JsonError.
    template <class T>
    static int Read(Session& session, std::string_view route,
                    const std::function<int(std::vector<T>& rows)>& print) {
        std::vector<T> rows;
        return session.ReadRows(route,
                                {[&rows](json::Value& row) {
                                     rows.push_back(contracts::DuvranJson::Read<T>(
                                         std::move(row), contracts::DuvranJson::Lenient));
                                 },
                                 [&] { return print(rows); }},
                                contracts::RedactAs<T>);
    }
};

}  // namespace duvran::cli
