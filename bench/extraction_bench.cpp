// Document text extraction for the content index: 2,000 mixed documents
// (PDF, RTF, word-processing and OpenDocument packages) read one after the
// other on one thread, and the PDFs among them beside the pdftotext tool
// reading the same files in the same run.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/extract/extracted_text.h"
#include "content/extract/pdf_text.h"
#include "bench/sample_documents.h"

extern char** environ;

namespace {

using vorna::bench::prose;
using vorna::bench::write_pdf;
using vorna::bench::zip_archive;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Corpus {
    fs::path folder;
    std::vector<fs::path> documents;
    std::vector<fs::path> pdfs;

    Corpus() {
        std::string pattern = (fs::temp_directory_path() / "vorna-extract-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::mt19937 rng(7);
        for (int i = 0; i < 500; ++i) {
            const std::string n = std::to_string(i);
            const fs::path pdf = folder / ("doc" + n + ".pdf");
            write_pdf(pdf, {prose(rng, 3000), prose(rng, 3000)});
            pdfs.push_back(pdf);
            std::ofstream(folder / ("doc" + n + ".rtf"))
                << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " << prose(rng, 6000) << "\\par \\'c7\\'d1\\'b1\\'db}";
            std::ofstream(folder / ("doc" + n + ".docx"), std::ios::binary)
                << zip_archive({{"[Content_Types].xml", "<Types/>"},
                                {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" + prose(rng, 6000) +
                                                          "</w:t></w:r></w:p></w:body></w:document>"}});
            std::ofstream(folder / ("doc" + n + ".odt"), std::ios::binary)
                << zip_archive({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"content.xml", "<office:document-content><text:p>" + prose(rng, 6000) +
                                                    "</text:p></office:document-content>"}});
            for (const char* ext : {".pdf", ".rtf", ".docx", ".odt"})
                documents.push_back(folder / ("doc" + n + ext));
        }
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

double run_pdftotext(const fs::path& pdf) {
    const auto start = Clock::now();
    const std::string in = pdf.string();
    const char* argv[] = {"pdftotext", "-q", in.c_str(), "/dev/null", nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "pdftotext", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ExtractMixedDocuments(benchmark::State& state) {
    const auto& documents = corpus().documents;
    std::size_t chars = 0;
    for (auto _ : state) {
        for (const auto& path : documents) {
            auto text = vorna::content::extract_text(path.string(),
                                                     vorna::base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
            if (text) chars += text->size();
        }
    }
    benchmark::DoNotOptimize(chars);
    state.counters["documents"] = static_cast<double>(documents.size());
}
BENCHMARK(BM_ExtractMixedDocuments)->Iterations(1)->Unit(benchmark::kMillisecond);

// The PDFs of the mix read by us and by pdftotext (one process per file, as
// the tool is used), alternating per file so both see the same machine.
void BM_PdfTextBesidePdftotext(benchmark::State& state) {
    const auto& pdfs = corpus().pdfs;
    for (auto _ : state) {
        double ours = 0;
        double tool = 0;
        for (const auto& pdf : pdfs) {
            const auto start = Clock::now();
            auto text =
                vorna::content::extract_pdf_text(vorna::base::UniqueFd(::open(pdf.c_str(), O_RDONLY | O_CLOEXEC)));
            benchmark::DoNotOptimize(text);
            ours += std::chrono::duration<double>(Clock::now() - start).count();
            tool += run_pdftotext(pdf);
        }
        state.SetIterationTime(ours);
        state.counters["ours_s"] = ours;
        state.counters["pdftotext_s"] = tool;
        state.counters["ratio"] = ours / tool;
    }
}
BENCHMARK(BM_PdfTextBesidePdftotext)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
