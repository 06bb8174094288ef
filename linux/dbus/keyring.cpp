#include "linux/dbus/keyring.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace kelv::linux_platform {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Takes a failed call's error as the client's own text.
kelv::Error keyring_error(GError*& error) {
    std::unique_ptr<GError, GErrorFree> owned(std::exchange(error, nullptr));
    return kelv::Error{owned ? owned->message : "the keyring call failed", {}};
}

Attributes string_table() { return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)); }

// The default collection, open and unlocked; nothing is kept after the call.
struct Keyring {
    GObjectPtr<SecretService> service;
    GObjectPtr<SecretCollection> collection;
};

std::expected<void, kelv::Error> unlock(SecretService* service, gpointer object) {
    GList objects{object, nullptr, nullptr};
    GError* error = nullptr;
    secret_service_unlock_sync(service, &objects, nullptr, nullptr, &error);
    if (error) {
        return std::unexpected(keyring_error(error));
    }
    return {};
}

std::expected<Keyring, kelv::Error> open_keyring() {
    Keyring keyring;
    GError* error = nullptr;
    // A service object of this call's own, with the password carried only
    // inside the encrypted session it negotiates.
    keyring.service.reset(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!keyring.service) {
        return std::unexpected(keyring_error(error));
    }
    // The session bus going away must end this call, not the program.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(keyring.service.get())), FALSE);
    keyring.collection.reset(
        secret_collection_for_alias_sync(keyring.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                         nullptr, &error));
    if (error) {
        return std::unexpected(keyring_error(error));
    }
    if (!keyring.collection) {
        keyring.collection.reset(secret_collection_create_sync(keyring.service.get(), "Default",
                                                               SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE,
                                                               nullptr, &error));
        if (!keyring.collection) {
            return std::unexpected(keyring_error(error));
        }
    }
    if (secret_collection_get_locked(keyring.collection.get())) {
        if (auto unlocked = unlock(keyring.service.get(), keyring.collection.get()); !unlocked) {
            return std::unexpected(unlocked.error());
        }
    }
    return keyring;
}

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(ItemList&& other) noexcept : items(std::exchange(other.items, nullptr)) {}
    ItemList& operator=(ItemList&&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

std::expected<ItemList, kelv::Error> items_of_url(Keyring& keyring, const std::string& url) {
    auto attributes = string_table();
    g_hash_table_insert(attributes.get(), g_strdup("url"), g_strdup(url.c_str()));
    GError* error = nullptr;
    ItemList found;
    found.items = secret_collection_search_sync(keyring.collection.get(), nullptr, attributes.get(),
                                                SECRET_SEARCH_ALL, nullptr, &error);
    if (error) {
        return std::unexpected(keyring_error(error));
    }
    return found;
}

bool has_our_label(SecretItem* item) {
    std::unique_ptr<gchar, decltype(&g_free)> label(secret_item_get_label(item), &g_free);
    return label && std::string_view(label.get()) == credential_label;
}

// The first item, in the keyring's order, that carries our label.
SecretItem* first_of_ours(const ItemList& list) {
    for (GList* node = list.items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (has_our_label(item)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

std::expected<void, kelv::Error> write_keyring_credentials(const std::string& url, const std::string& username,
                                                           std::span<const std::uint8_t> password) {
    auto keyring = open_keyring();
    if (!keyring) {
        return std::unexpected(keyring.error());
    }
    auto attributes = string_table();
    g_hash_table_insert(attributes.get(), g_strdup("url"), g_strdup(url.c_str()));
    g_hash_table_insert(attributes.get(), g_strdup("username"), g_strdup(username.c_str()));
    // Binary, not text: the bytes are stored as given.
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(password.empty() ? "" : reinterpret_cast<const gchar*>(password.data()),
                         static_cast<gssize>(password.size()), "application/octet-stream"));
    GError* error = nullptr;
    GObjectPtr<SecretItem> item(secret_item_create_sync(keyring->collection.get(), nullptr, attributes.get(),
                                                        std::string(credential_label).c_str(), value.get(),
                                                        SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    if (!item) {
        return std::unexpected(keyring_error(error));
    }
    return {};
}

std::expected<std::optional<kelv::Credentials>, kelv::Error> read_keyring_credentials(const std::string& url) {
    auto keyring = open_keyring();
    if (!keyring) {
        return std::unexpected(keyring.error());
    }
    auto found = items_of_url(*keyring, url);
    if (!found) {
        return std::unexpected(found.error());
    }
    SecretItem* item = first_of_ours(*found);
    if (!item) {
        return std::nullopt;
    }
    Attributes attributes(secret_item_get_attributes(item));
    const auto* username =
        attributes ? static_cast<const gchar*>(g_hash_table_lookup(attributes.get(), "username")) : nullptr;
    if (!username) {
        return std::unexpected(kelv::Error{"Cannot find username in stored credentials", {}});
    }
    if (secret_item_get_locked(item)) {
        if (auto unlocked = unlock(keyring->service.get(), item); !unlocked) {
            return std::unexpected(unlocked.error());
        }
    }
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) {
        return std::unexpected(keyring_error(error));
    }
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    kelv::Credentials credentials{username, {}};
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        credentials.password.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                                    reinterpret_cast<const std::uint8_t*>(bytes) + length);
    }
    return credentials;
}

std::expected<void, kelv::Error> delete_keyring_credentials(const std::string& url) {
    auto keyring = open_keyring();
    if (!keyring) {
        return std::unexpected(keyring.error());
    }
    auto found = items_of_url(*keyring, url);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (SecretItem* item = first_of_ours(*found)) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error)) {
            return std::unexpected(keyring_error(error));
        }
    }
    return {};
}

} // namespace kelv::linux_platform
