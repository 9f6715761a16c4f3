#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kr {

// The user-information map of a notification: a few named values of any type.
class KRUserInfo {
public:
    KRUserInfo() = default;
    KRUserInfo(std::initializer_list<std::pair<std::string, std::any>> entries) : entries_(entries) {}

    void set(std::string key, std::any value);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool empty() const { return entries_.empty(); }

    // The value stored under key if it has type T, otherwise nullptr.
    template <typename T>
    const T* get(std::string_view key) const {
        const std::any* value = find(key);
        return value ? std::any_cast<T>(value) : nullptr;
    }

private:
    const std::any* find(std::string_view key) const;
    std::vector<std::pair<std::string, std::any>> entries_;
};

// Delivered by reference for the duration of the call; the name is a view of the poster's text.
struct KRNotification {
    std::string_view name;
    const void* object = nullptr; // the posting object, compared by identity only
    KRUserInfo userInfo;
};

class KRNotificationCenter;

// Keeps one observation alive; destroying it (or calling reset) removes the observer. Once reset has
// returned, the callback is not running on any other thread and will never be called again. A callback
// may destroy its own token. A token must not outlive its centre (the default centre lives forever).
class KRObserverToken {
public:
    KRObserverToken() = default;
    KRObserverToken(KRObserverToken&& other) noexcept = default;
    KRObserverToken& operator=(KRObserverToken&& other) noexcept;
    ~KRObserverToken() { reset(); }

    void reset();
    explicit operator bool() const { return entry_ != nullptr; }

private:
    friend class KRNotificationCenter;
    struct Entry;
    KRObserverToken(KRNotificationCenter* center, std::shared_ptr<Entry> entry)
        : center_(center), entry_(std::move(entry)) {}

    KRNotificationCenter* center_ = nullptr;
    std::shared_ptr<Entry> entry_;
};

// Named notifications delivered synchronously on the posting thread, in the order the observers were
// added. Registration and posting are thread-safe.
class KRNotificationCenter {
public:
    using Callback = std::function<void(const KRNotification&)>;

    KRNotificationCenter();
    ~KRNotificationCenter();
    KRNotificationCenter(const KRNotificationCenter&) = delete;
    KRNotificationCenter& operator=(const KRNotificationCenter&) = delete;

    // The process-wide centre.
    static KRNotificationCenter& defaultCenter();

    // Observes notifications called name; with a non-null object only those that object posts.
    [[nodiscard]] KRObserverToken addObserver(std::string_view name, const void* object, Callback callback);

    void post(const KRNotification& notification);
    void post(std::string_view name, const void* object, KRUserInfo userInfo = {});

    // Lets a poster skip building an expensive user-information map nobody would read.
    bool hasObservers(std::string_view name, const void* object) const;

private:
    friend class KRObserverToken;
    struct Registry;
    void remove(const std::shared_ptr<KRObserverToken::Entry>& entry);

    std::unique_ptr<Registry> registry_;
};

} // namespace kr
