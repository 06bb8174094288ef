#include "content/indexer/capability_sync.h"

#include <vector>

#include "core/naming/extension_kinds.h"

namespace vorna::content {
namespace {

std::string joined(const std::vector<std::string>& formats) {
    std::string text;
    for (const std::string& format : formats) {
        if (!text.empty()) text += ',';
        text += format;
    }
    return text;
}

// The stored value differs from the value (or nothing is stored).
IndexResult<bool> differs(ContentIndex& index, std::string_view key, std::string_view value) {
    auto stored = index.meta_value(key);
    if (!stored) return std::unexpected(stored.error());
    return !*stored || **stored != value;
}

} // namespace

IndexResult<void> sync_capabilities(IndexerContext& context, std::shared_ptr<const Embedder> embedder,
                                    std::string_view model_id) {
    ContentIndex& index = *context.index;
    const std::string id(embedder ? model_id : no_embedder_model);
    {
        auto stored = index.meta_value("embedder");
        if (!stored) return std::unexpected(stored.error());
        if (!*stored || **stored != id) {
            if (*stored || embedder) {
                if (auto reset = index.reset_vectors(); !reset) return reset;
            }
            if (auto set = index.set_meta("embedder", id); !set) return set;
        }
    }
    context.embedder = std::move(embedder);
    context.facts.embedder_model = id;
    const bool media_embedding = context.embedder && context.embedder->supports_media();

    if (media_embedding && context.picture_converter) {
        const std::string formats = joined(context.picture_converter->extra_formats());
        bool changed = false;
        if (!formats.empty()) {
            auto different = differs(index, "picture_formats", formats);
            if (!different) return std::unexpected(different.error());
            changed = *different;
        }
        auto pictures = index.meta_value("pictures");
        if (!pictures) return std::unexpected(pictures.error());
        if (*pictures == std::optional<std::string>("1")) {
            if (changed) {
                if (auto queued = index.queue_pending_matching(context.picture_converter->extra_formats()); !queued)
                    return queued;
                if (auto set = index.set_meta("picture_formats", formats); !set) return set;
            }
        } else {
            if (auto queued = index.queue_pending_matching(core::index_media_extensions({core::IndexMedia::picture})); !queued) return queued;
            if (auto set = index.set_meta("pictures", "1"); !set) return set;
            if (changed) {
                if (auto set = index.set_meta("picture_formats", formats); !set) return set;
            }
        }
    }

    if (media_embedding && context.media_tools) {
        const std::string formats = joined(context.facts.media_formats);
        if (!formats.empty()) {
            auto different = differs(index, "scene_formats", formats);
            if (!different) return std::unexpected(different.error());
            if (*different) {
                if (auto queued = index.queue_pending_matching(context.facts.media_formats); !queued) return queued;
                if (auto set = index.set_meta("scene_formats", formats); !set) return set;
            }
        }
    }

    if (context.facts.pdf_reader) {
        auto different = differs(index, "pdf_reader", *context.facts.pdf_reader);
        if (!different) return std::unexpected(different.error());
        if (*different) {
            if (auto queued = index.requeue_matching(); !queued) return queued;
            if (auto set = index.set_meta("pdf_reader", *context.facts.pdf_reader); !set) return set;
        }
    }

    if (context.media_tools) {
        const std::string transcriber = context.transcriber ? context.facts.transcriber_model : std::string("-");
        const std::string value = "2|" + transcriber;
        auto different = differs(index, "sounds", value);
        if (!different) return std::unexpected(different.error());
        if (*different) {
            if (auto queued = index.queue_pending_matching(core::index_media_extensions({core::IndexMedia::sound, core::IndexMedia::video})); !queued) return queued;
            if (auto set = index.set_meta("sounds", value); !set) return set;
        }
    }
    return {};
}

} // namespace vorna::content
