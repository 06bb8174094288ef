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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string prose(std::mt19937& rng, std::size_t bytes) {
    static const std::vector<std::string> words = {"report",  "quarterly", "budget",   "meeting",  "notes",
                                                   "project", "invoice",   "contract", "schedule", "analysis"};
    std::string text;
    while (text.size() < bytes)
        text += words[rng() % words.size()] + " ";
    return text;
}

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP archive of deflated members, as office programs write them.
std::string zip_archive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out;
    std::string directory;
    for (const auto& [name, data] : members) {
        z_stream stream{};
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string packed(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        out += "PK\3\4";
        put(out, 20, 2), put(out, 0, 2), put(out, 8, 2), put(out, 0, 4), put(out, crc, 4);
        put(out, static_cast<std::uint32_t>(packed.size()), 4), put(out, static_cast<std::uint32_t>(data.size()), 4);
        put(out, static_cast<std::uint32_t>(name.size()), 2), put(out, 0, 2);
        out += name + packed;
        directory += "PK\1\2";
        put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2), put(directory, 8, 2);
        put(directory, 0, 4), put(directory, crc, 4);
        put(directory, static_cast<std::uint32_t>(packed.size()), 4);
        put(directory, static_cast<std::uint32_t>(data.size()), 4);
        put(directory, static_cast<std::uint32_t>(name.size()), 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4);
        put(directory, offset, 4);
        directory += name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\5\6";
    put(out, 0, 4), put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(directory.size()), 4), put(out, directory_offset, 4), put(out, 0, 2);
    return out;
}

void write_pdf(const fs::path& path, const std::vector<std::string>& pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (const auto& page : pages) {
        for (std::size_t line = 0; line * 90 < page.size(); ++line) {
            cairo_move_to(cr, 30, 40 + 12.0 * static_cast<double>(line));
            cairo_show_text(cr, page.substr(line * 90, 90).c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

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
