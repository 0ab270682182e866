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
    // For a list read that ends part way (a failed page, a row that does not read, the run's stop):
    // the rows written so far are closed into one whole document; with none written nothing is, as a
    // read that failed is no empty list. Never throws: when a write to the output failed, what stands
    // there can't be closed, and nothing more is written.
    void EndPartWay() noexcept;

  private:
    console::TextWriter& out_;
    OutputFormat format_;
    json::Writer json_;
    bool any_ = false;
    bool broken_ = false;  // a write failed: the output holds part of a row
    bool ended_ = false;
};

}  // namespace duvran::cli
