/*
 * Runs a PDF writer on a thread of its own, fed through a queue. Add creates the file beside its
 * target with the first page, copies the page size and queues each page. The thread reads the
 * fonts, then writes the queued pages in order. A failure on the thread is kept and thrown by the
 * next Add or by Finish. Finish stops the thread once its queue is empty, then completes and
 * commits the file; the destructor only stops the thread.
 */
#include "platform/report/pdf/pdf_file_stream.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/base/new_file.h"
#include "platform/report/pdf/pdf_writer.h"

namespace r08::report {

struct PdfFileStream::State {
  struct Job {
    Page page;
    std::vector<std::size_t> late;
  };

  // The sink writes into `file`, which Add creates before it queues the first page the thread
  // writes.
  explicit State(const std::string& target)
      : path(target), pdf([this](std::string_view bytes) { file->Write(bytes); }) {}

  // The writing thread: the fonts read ahead, then pages in the order they came, each freed once
  // written. After a failure the rest is only freed.
  void Run() {
    pdf.ReadFonts();
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return !queue.empty() || closed; });
        // The loop ends only when the queue is empty and `closed` is set, so Stop still lets every
        // queued page be written.
        if (queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
        // After a failure, `job` is dropped at the loop's end, freeing its page unwritten.
        if (failure) continue;
      }
      try {
        pdf.Add(size, job.page, job.late);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        failure = std::current_exception();
      }
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
    ready.notify_one();
    if (thread.joinable()) thread.join();
  }

  [[noreturn]] void Fail(const std::exception& e) const {
    throw std::runtime_error("cannot write PDF file '" + path + "': " + e.what());
  }

  std::string path;
  std::optional<NewFile> file;  // from the first page on
  PdfPages pdf;
  Document size;  // the page size, for the writer (the layout's document changes meanwhile)
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Job> queue;
  bool closed = false;
  std::exception_ptr failure;
  std::thread thread;
};

PdfFileStream::PdfFileStream(const std::string& path) : state_(std::make_unique<State>(path)) {
  State& s = *state_;
  s.thread = std::thread([&s] { s.Run(); });
}

PdfFileStream::~PdfFileStream() {
  if (state_) state_->Stop();
}

void PdfFileStream::Add(const Document& so_far, Page&& page, const std::vector<std::size_t>& late) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.failure) {
      try {
        std::rethrow_exception(s.failure);
      } catch (const std::exception& e) {
        s.Fail(e);
      }
    }
    if (!s.file) {
      try {
        s.file.emplace(s.path);
      } catch (const std::exception& e) {
        s.Fail(e);
      }
      // The size is set under the mutex before the first job is queued, so the thread sees it.
      s.size.page_width = so_far.page_width;
      s.size.page_height = so_far.page_height;
    }
    s.queue.push_back(State::Job{std::move(page), late});
  }
  s.ready.notify_one();
}

void PdfFileStream::Finish(const Document& laid_out) {
  State& s = *state_;
  // Stop joins the thread first, so failure, pdf and file are then read without the lock.
  s.Stop();
  try {
    if (s.failure) std::rethrow_exception(s.failure);
    s.pdf.Finish(laid_out);
    s.file->Commit();
  } catch (const std::exception& e) {
    s.Fail(e);
  }
}

}  // namespace r08::report
