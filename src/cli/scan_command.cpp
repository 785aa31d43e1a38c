// brindle-scan - the whole command once its options are read: pattern, inputs, records, diagnostics, summary, status
#include "cli/scan_command.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <thread>

#include "cli/chunk_pipeline.h"
#include "cli/diagnostics.h"
#include "cli/explain.h"
#include "cli/input_source.h"
#include "cli/line_splitter.h"
#include "cli/output_sink.h"
#include "cli/progress_meter.h"

namespace brindle::cli {

namespace {

// Whether two descriptors lead to the same file (2>&1, or one terminal):
// then a diagnostic must come out between the records around it.
bool SameFile(int a, int b) noexcept {
  struct stat x {}, y {};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

unsigned Cores() noexcept {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// What one worker thread uses line after line, on cache lines of its own.
struct alignas(64) WorkerState {
  WorkerState(const PatternPlan& plan, char decimal, char thousand) : Scanner(plan, decimal, thousand) {
    Values.resize(plan.Columns().size());
  }
  LineScanner Scanner;
  std::vector<FieldValue> Values;
  LineResult Result;
};

class ScanSession {
 public:
  ScanSession(const PatternPlan& plan, const ScanOptions& options, const OutputSink& out, const OutputSink& err)
      : plan_(plan),
        options_(options),
        out_(out),
        err_(err),
        writer_(options.Format),
        jobs_(options.Jobs == 0 ? Cores() : options.Jobs),
        interleave_(SameFile(out.Descriptor(), err.Descriptor())) {
    const char decimal = FormatSettings.DecimalSeparator, thousand = FormatSettings.ThousandSeparator;
    // One state per worker, and one for the explanations on this thread.
    for (unsigned k = 0; k <= jobs_; ++k) workers_.push_back(std::make_unique<WorkerState>(plan, decimal, thousand));
    pipeline_ = std::make_unique<ChunkPipeline>(jobs_, [this](unsigned worker, ChunkWork& work) { Scan(worker, work); });
  }

  int Run() {
    if (options_.Header) {
      std::vector<std::string> names;
      for (const Column& c : plan_.Columns()) names.push_back(c.Name);
      OutputBuffer header;
      writer_.WriteHeader(names, header);
      out_.Write(header.View());
    }
    if (options_.Files.empty()) {
      ScanInput("-");
    } else {
      for (const std::string& file : options_.Files) ScanInput(file);
    }
    if (!options_.Quiet) err_.Write(SummaryLine(lines_, matched_));
    if (failed_) return StatusError;
    return lines_ == matched_ ? StatusAllMatched : StatusSomeNotMatched;
  }

 private:
  void Scan(unsigned worker, ChunkWork& work) {
    WorkerState& state = *workers_[worker];
    LineScanner& scanner = state.Scanner;
    std::vector<FieldValue>& values = state.Values;
    ChunkOutput& output = work.Output;
    const std::string_view bytes = work.Input.Bytes;
    std::uint64_t lines = 0, matched = 0;
    for (std::size_t pos = 0; pos < bytes.size(); ++lines) {
      const std::size_t start = pos;
      const std::string_view line = NextLine(bytes, pos);
      if (scanner.Scan(line, state.Result)) {
        for (std::size_t c = 0; c < values.size(); ++c) scanner.Read(c, values[c]);
        writer_.WriteRecord(values, output.Records);
        ++matched;
      } else {
        output.Stopped.push_back(StoppedLine{lines, start, line.size(), output.Records.Size(), state.Result});
      }
    }
    output.Lines = lines;
    output.Matched = matched;
  }

  void ScanInput(const std::string& path) {
    std::unique_ptr<InputSource> input;
    try {
      input = InputSource::Open(path);
    } catch (const InputError& e) {
      Fail(e.what());
      return;
    }
    ProgressMeter meter(err_, !options_.Quiet, input->Size().has_value(), input->Size().value_or(0));
    std::uint64_t linesBefore = 0;
    try {
      pipeline_->Run([&](Chunk& chunk) { return input->NextChunk(chunk, options_.ChunkBytes); },
                     [&](ChunkWork& work) { Emit(work, *input, meter, linesBefore); });
    } catch (const InputError& e) {
      meter.Clear();
      Fail(e.what());
    }
  }

  void Emit(ChunkWork& work, InputSource& input, ProgressMeter& meter, std::uint64_t& linesBefore) {
    const ChunkOutput& output = work.Output;
    const std::string_view bytes = work.Input.Bytes;
    const std::string_view records = output.Records.View();

    // The explanations come before the records of their lines.
    if (explained_ < options_.ExplainLines) {
      std::string text;
      std::uint64_t n = 0;
      for (std::size_t pos = 0; pos < bytes.size() && explained_ < options_.ExplainLines; ++n, ++explained_) {
        const std::string_view line = NextLine(bytes, pos);
        AppendExplanation(text, input.Name(), linesBefore + n + 1, line, workers_[jobs_]->Scanner);
      }
      meter.Clear();
      err_.Write(text);
    }

    std::string diagnostics;
    std::size_t written = 0;
    if (!output.Stopped.empty()) meter.Clear();
    for (const StoppedLine& stopped : output.Stopped) {
      AppendStopDiagnostic(diagnostics, input.Name(), linesBefore + stopped.LineIndex + 1,
                           bytes.substr(stopped.LineOffset, stopped.LineLength), stopped.Result, plan_);
      if (interleave_) {
        out_.Write(records.substr(written, stopped.RecordsOffset - written));
        written = stopped.RecordsOffset;
        err_.Write(diagnostics);
        diagnostics.clear();
      }
    }
    out_.Write(records.substr(written));
    err_.Write(diagnostics);

    linesBefore += output.Lines;
    lines_ += output.Lines;
    matched_ += output.Matched;
    input.Done(work.Input);
    meter.Update(work.Input.Offset + bytes.size());
  }

  void Fail(const std::string& message) {
    failed_ = true;
    err_.Write("brindle-scan: " + message + "\n");
  }

  const PatternPlan& plan_;
  const ScanOptions& options_;
  const OutputSink& out_;
  const OutputSink& err_;
  RecordWriter writer_;
  unsigned jobs_;
  bool interleave_;
  std::vector<std::unique_ptr<WorkerState>> workers_;
  std::unique_ptr<ChunkPipeline> pipeline_;
  std::uint64_t lines_ = 0;
  std::uint64_t matched_ = 0;
  std::uint64_t explained_ = 0;
  bool failed_ = false;
};

}  // namespace

int RunScan(const ScanOptions& options, int outFd, int errFd) {
  const OutputSink out(outFd, "standard output");
  const OutputSink err(errFd, "standard error");
  return RunReportingFailures(err, [&] {
    if (options.Locale) LoadFormatSettingsFromSystem();
    std::unique_ptr<PatternPlan> plan;
    try {
      plan = std::make_unique<PatternPlan>(options.Pattern, options.EngineKind);
    } catch (const PatternError& e) {
      err.Write(PatternErrorReport(e, options.Pattern));
      return StatusError;
    }
    ScanSession session(*plan, options, out, err);
    return session.Run();
  });
}

}  // namespace brindle::cli
