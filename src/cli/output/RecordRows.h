// The rows of a list printed as Records prints the whole list ({"items":[...]} as indented JSON or
// as YAML), written a row at a time as the rows arrive, so a long list is never held whole.
#pragma once

#include "cli/output/OutputFormat.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/json/Value.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

class RecordRows {
  public:
    RecordRows(console::TextWriter& out, OutputFormat format);

    void Add(const json::Value& row);
    // Closes the list; what Records::Write gives for the page of every row added, all told.
    void End();

  private:
    console::TextWriter& out_;
    OutputFormat format_;
    json::Writer json_;
    bool any_ = false;
};

}  // namespace duvran::cli
