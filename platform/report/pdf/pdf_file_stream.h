// A PDF file written while its pages are laid out, on a thread of its own: the layout hands each
// page over as it is finished (engine.h's PageTaken) and goes on with the next one while this
// thread draws, compresses and writes the page and then frees it. The thread starts at once and
// reads the font files while the report's data is read. The file is created with the first page,
// beside its target, and renamed into place by Finish, so a failure leaves the old file as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/prepared.h"

namespace r08::report {

class PdfFileStream {
 public:
  explicit PdfFileStream(const std::string& path);
  // Without Finish (a failure on the way), the thread is stopped and the file left out.
  ~PdfFileStream();
  PdfFileStream(const PdfFileStream&) = delete;
  PdfFileStream& operator=(const PdfFileStream&) = delete;

  // Queues a page; throws the writing thread's failure, if it met one, naming the file.
  void Add(const Document& so_far, Page&& page, const std::vector<std::size_t>& late);
  // Waits for the queued pages and completes the file from the document the layout returned.
  // Throws std::runtime_error naming the file.
  void Finish(const Document& laid_out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace r08::report
