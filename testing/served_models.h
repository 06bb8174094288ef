// The four model files of the semantic search, made small (the tiny text
// model and its projector, placeholder bytes for the speech rows), served by
// a loopback HTTPS server, and the development override that names their
// digests and sizes and the server as their only source.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "test_support/loopback_https_server.h"
#include "test_support/temp_folder.h"
#include "testing/tiny_models.h"

namespace vorna::testing {

struct ServedModels {
    TempFolder folder;
    std::array<std::string, 4> names{std::string(core::text_model_name), std::string(core::media_projector_name),
                                     std::string(core::speech_model_name), std::string(core::voice_activity_model_name)};
    std::array<std::string, 4> bytes{tiny_bert_gguf(), tiny_llava_projector_gguf(), std::string(4096, 's'),
                                     std::string(2048, 'v')};
    LoopbackHttpsServer server;
    std::filesystem::path components;

    explicit ServedModels(LoopbackHttpsServer::Fault fault = LoopbackHttpsServer::Fault::none) {
        std::string rows;
        for (std::size_t i = 0; i < names.size(); ++i) {
            server.serve("/models/" + names[i], bytes[i]);
            rows += std::string(i ? ", " : "") + "{\"name\": \"" + names[i] + "\", \"sha256\": \"" +
                    core::sha256_hex(bytes[i]) + "\", \"size\": " + std::to_string(bytes[i].size()) + "}";
        }
        server.set_fault(fault);
        components = folder.write_file("components.json", "{\"models\": [" + rows + "], \"models_base\": \"" +
                                                              server.url("/models/") + "\"}");
    }
    // What a program run needs to reach the server.
    std::vector<std::string> environment() const {
        return {"VORNA_DEV_COMPONENTS=" + components.string(), "CURL_CA_BUNDLE=" + server.ca_bundle().string()};
    }
};

} // namespace vorna::testing
