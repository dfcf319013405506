// sorrel-webview: the process that shows the editor's page. It holds a WebKitGTK view inside a
// GtkPlug, which the editor embeds through XEmbed, so GTK never runs inside the host process.
//
// It talks to the editor over the socket it inherits on file descriptor 3, in the frames of
// editor/web/HelperProtocol.h. From the editor: "init" (the backend script to inject at document
// start and the website-data folders), "navigate", "evaluate" and "resource" (the answer to a
// request). To the editor: "ready" (the plug's window id), "message" (a string the page posted),
// "loaded", "resource" (a request for a path under juce://juce.backend/) and "failed". It exits as
// soon as the socket closes.

#include "editor/web/HelperProtocol.h"
#include "editor/web/OpeningTiming.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <json-glib/json-glib.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

namespace timing = corvo::web::openingtiming;
namespace protocol = corvo::web::helperprotocol;
namespace field = protocol::field;
namespace kind = protocol::kind;

constexpr int editorFd = 3;
constexpr int defaultWidth = 1040;
constexpr int defaultHeight = 620;

struct Helper
{
    GByteArray* received = nullptr;
    GHashTable* pendingRequests = nullptr; // request id -> WebKitURISchemeRequest*
    guint nextRequestId = 1;
    WebKitWebView* view = nullptr;
    GtkWidget* plug = nullptr;
    // Scripts from the frames of one read, run as one evaluation: a page that asks for the initial
    // value of every parameter gets over a thousand answers at once, and each evaluation is a round
    // trip to WebKit's web process.
    std::string pendingScripts;
    // The opening's timestamps: the request for the page's document, and whether the page has drawn
    // its first frame but the view has not yet painted it.
    guint pageRequestId = 0;
    bool awaitingFirstPaint = false;
    bool flushPending = false;
};

Helper helper;

void quit()
{
    // Nothing to save: the editor owns all state. Leaving at once also covers a half-built view.
    _exit (0);
}

void writeAll (const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::send (editorFd, data, size, MSG_NOSIGNAL);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            quit();
        }
        data += written;
        size -= (size_t) written;
    }
}

// JSON goes through json-glib: a JavaScriptCore context in this process would stall the view's
// loading.

void sendObject (JsonObject* object)
{
    auto* node = json_node_new (JSON_NODE_OBJECT);
    json_node_set_object (node, object);
    gchar* text = json_to_string (node, FALSE);
    json_node_unref (node);

    const auto length = (guint32) strlen (text);
    unsigned char header[protocol::lengthBytes];
    protocol::encodeLength (length, header);
    writeAll (reinterpret_cast<const char*> (header), sizeof (header));
    writeAll (text, length);
    g_free (text);
}

JsonObject* newMessage (const char* type)
{
    auto* object = json_object_new();
    json_object_set_string_member (object, field::type, type);
    return object;
}

void sendSimple (const char* type, const char* key = nullptr, const char* text = nullptr)
{
    auto* message = newMessage (type);
    if (key != nullptr)
        json_object_set_string_member (message, key, text);
    sendObject (message);
    json_object_unref (message);
}

std::string stringProperty (JsonObject* object, const char* name)
{
    const auto* text = json_object_get_string_member_with_default (object, name, "");
    return text != nullptr ? text : "";
}

double numberProperty (JsonObject* object, const char* name)
{
    return json_object_get_double_member_with_default (object, name, 0.0);
}

bool booleanProperty (JsonObject* object, const char* name)
{
    return json_object_get_boolean_member_with_default (object, name, FALSE);
}

//==============================================================================
void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    auto* value = webkit_javascript_result_get_js_value (result);
    gchar* text = jsc_value_to_string (value);
    sendSimple (kind::message, field::text, text);
    g_free (text);
}

void onLoadChanged (WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_STARTED)
        timing::mark ("navigation started");
    else if (event == WEBKIT_LOAD_COMMITTED)
        timing::mark ("load committed");
    else if (event == WEBKIT_LOAD_FINISHED)
    {
        timing::mark ("load finished");
        sendSimple (kind::loaded);
    }
}

//==============================================================================
// The page's side of the opening's timestamps, injected only when they are wanted. Each message is a
// phase and the wall-clock time (ms since the epoch) at which the page reached it; the helper turns
// that into the monotonic clock. (How long ago it happened would not do: the message can wait behind
// the page's own messages in this process's queue.)
constexpr const char* timingScript = R"js((function () {
  const post = (phase, at) =>
    window.webkit.messageHandlers.sorrelTiming.postMessage(phase + " " + (performance.timeOrigin + at));
  const documentStart = performance.now();
  document.addEventListener("DOMContentLoaded", () => {
    post("document started", documentStart);
    const navigation = performance.getEntriesByType("navigation")[0];
    if (navigation !== undefined && navigation.domInteractive > 0) post("document parsed", navigation.domInteractive);
    post("dom ready", performance.now());
    // Queued after the page's own first animation frame callback, so it runs once that has drawn.
    requestAnimationFrame(() => post("page first frame", performance.now()));
  }, { once: true });
})();
)js";

void onTimingMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    // Wall clock to monotonic clock, both read now.
    const auto offsetMs = (double) g_get_real_time() * 1.0e-3 - timing::nowMs();
    gchar* text = jsc_value_to_string (webkit_javascript_result_get_js_value (result));
    const std::string message (text);
    g_free (text);

    const auto space = message.rfind (' ');
    if (space == std::string::npos)
        return;
    const auto phase = message.substr (0, space);
    timing::markAt (phase.c_str(), g_ascii_strtod (message.c_str() + space + 1, nullptr) - offsetMs);
    if (phase == "page first frame")
        helper.awaitingFirstPaint = true;
}

gboolean onViewDrawn (GtkWidget*, cairo_t*, gpointer)
{
    if (helper.awaitingFirstPaint)
    {
        helper.awaitingFirstPaint = false;
        timing::mark ("first paint");
    }
    return FALSE;
}

gboolean onPlugMapped (GtkWidget*, GdkEvent*, gpointer)
{
    timing::mark ("plug mapped");
    return FALSE;
}

gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    g_printerr ("sorrel-webview: loading %s failed: %s\n", uri, error != nullptr ? error->message : "?");
    return FALSE;
}

gboolean onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason, gpointer)
{
    sendSimple (kind::failed, field::reason, "the web content process ended");
    return FALSE;
}

void onResourceRequest (WebKitURISchemeRequest* request, gpointer)
{
    const auto id = helper.nextRequestId++;
    if (helper.pageRequestId == 0)
    {
        helper.pageRequestId = id;
        timing::mark ("page requested");
    }
    g_hash_table_insert (helper.pendingRequests, GUINT_TO_POINTER (id), g_object_ref (request));

    auto* message = newMessage (kind::resource);
    json_object_set_int_member (message, field::id, id);
    const auto* path = webkit_uri_scheme_request_get_path (request);
    json_object_set_string_member (message, field::path, path != nullptr && *path != '\0' ? path : "/");
    sendObject (message);
    json_object_unref (message);
}

void answerResource (JsonObject* message)
{
    const auto id = (guint) numberProperty (message, field::id);
    auto* request =
        static_cast<WebKitURISchemeRequest*> (g_hash_table_lookup (helper.pendingRequests, GUINT_TO_POINTER (id)));
    if (request == nullptr)
        return;

    if (booleanProperty (message, field::found))
    {
        const auto encoded = stringProperty (message, field::data);
        gsize length = 0;
        guchar* data =
            encoded.empty() ? static_cast<guchar*> (g_malloc (1)) : g_base64_decode (encoded.c_str(), &length);
        auto* bytes = g_bytes_new_take (data, length);
        auto* stream = g_memory_input_stream_new_from_bytes (bytes);
        webkit_uri_scheme_request_finish (request, stream, (gint64) length,
                                          stringProperty (message, field::mime).c_str());
        g_object_unref (stream);
        g_bytes_unref (bytes);
    }
    else
    {
        auto* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such resource");
        webkit_uri_scheme_request_finish_error (request, error);
        g_error_free (error);
    }
    g_hash_table_remove (helper.pendingRequests, GUINT_TO_POINTER (id));
    if (id == helper.pageRequestId)
        timing::mark ("page received");
}

void createView (JsonObject* init)
{
    const auto dataDir = stringProperty (init, field::dataDir);
    const auto cacheDir = stringProperty (init, field::cacheDir);
    auto* dataManager = webkit_website_data_manager_new (
        "base-data-directory", dataDir.empty() ? nullptr : dataDir.c_str(), "base-cache-directory",
        cacheDir.empty() ? nullptr : cacheDir.c_str(), nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager (dataManager);
    // One local page, served from memory: no page or resource caches to set up or fill.
    webkit_web_context_set_cache_model (context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme (context, "juce", onResourceRequest, nullptr, nullptr);
    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, "juce");
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, "juce");
    timing::mark ("web context created");

    auto* contentManager = webkit_user_content_manager_new();
    const auto userScript = stringProperty (init, field::userScript);
    if (! userScript.empty())
    {
        auto* script = webkit_user_script_new (userScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (contentManager, script);
        webkit_user_script_unref (script);
    }
    g_signal_connect (contentManager, "script-message-received::__JUCE__", G_CALLBACK (onScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler (contentManager, "__JUCE__");
    if (timing::enabled())
    {
        auto* script = webkit_user_script_new (timingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (contentManager, script);
        webkit_user_script_unref (script);
        g_signal_connect (contentManager, "script-message-received::sorrelTiming", G_CALLBACK (onTimingMessage),
                          nullptr);
        webkit_user_content_manager_register_script_message_handler (contentManager, "sorrelTiming");
    }

    helper.view = WEBKIT_WEB_VIEW (
        g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", contentManager, nullptr));
    auto* settings = webkit_web_view_get_settings (helper.view);
    // Software rendering: the view must draw under Xvfb and inside any host's window.
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout (settings, TRUE);

    g_signal_connect (helper.view, "load-changed", G_CALLBACK (onLoadChanged), nullptr);
    g_signal_connect (helper.view, "load-failed", G_CALLBACK (onLoadFailed), nullptr);
    g_signal_connect (helper.view, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), nullptr);
    if (timing::enabled())
        g_signal_connect_after (helper.view, "draw", G_CALLBACK (onViewDrawn), nullptr);
    timing::mark ("view created");

    helper.plug = gtk_plug_new (0);
    gtk_window_set_default_size (GTK_WINDOW (helper.plug), defaultWidth, defaultHeight);
    gtk_container_add (GTK_CONTAINER (helper.plug), GTK_WIDGET (helper.view));
    g_signal_connect (helper.plug, "destroy", G_CALLBACK (+[] (GtkWidget*, gpointer) { quit(); }), nullptr);
    if (timing::enabled())
        g_signal_connect (helper.plug, "map-event", G_CALLBACK (onPlugMapped), nullptr);
    gtk_widget_show_all (helper.plug);
    // The editor embeds the window as soon as it hears its id, reading its XEmbed state at once: the
    // window and that state must be on the X server by then, not in this connection's buffer.
    gdk_display_sync (gtk_widget_get_display (helper.plug));

    timing::mark ("plug offered");
    auto* message = newMessage (kind::ready);
    json_object_set_int_member (message, field::plug, (gint64) gtk_plug_get_id (GTK_PLUG (helper.plug)));
    sendObject (message);
    json_object_unref (message);

    g_object_unref (dataManager);
}

void flushPendingScripts()
{
    if (helper.pendingScripts.empty() || helper.view == nullptr)
        return;
    webkit_web_view_evaluate_javascript (helper.view, helper.pendingScripts.c_str(),
                                         (gssize) helper.pendingScripts.size(), nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
    helper.pendingScripts.clear();
}

/** Runs the pending scripts once this process has nothing more urgent to do: every frame that has
    arrived meanwhile (from any number of reads) and the page's own messages come first, so a burst
    of answers (the page asks for over five hundred parameters as it starts) is one evaluation, not
    one per read. Each evaluation is a task in the web process, and the page redraws its controls
    after each. */
void scheduleFlush()
{
    if (helper.flushPending || helper.pendingScripts.empty())
        return;
    helper.flushPending = true;
    g_idle_add_full (
        G_PRIORITY_DEFAULT_IDLE,
        +[] (gpointer) -> gboolean
        {
            helper.flushPending = false;
            flushPendingScripts();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

void handleFrame (const char* text, size_t length)
{
    const std::string json (text, length);
    auto* root = json_from_string (json.c_str(), nullptr);
    if (root == nullptr || ! JSON_NODE_HOLDS_OBJECT (root))
    {
        if (root != nullptr)
            json_node_unref (root);
        return;
    }
    auto* message = json_node_get_object (root);

    const auto type = stringProperty (message, field::type);
    if (g_getenv ("SORREL_WEBVIEW_DEBUG") != nullptr)
        g_printerr ("sorrel-webview: frame %s\n", type.c_str());
    if (type != kind::evaluate)
        flushPendingScripts();

    if (type == kind::init && helper.view == nullptr)
    {
        timing::mark ("init received");
        createView (message);
    }
    else if (type == kind::navigate && helper.view != nullptr)
        webkit_web_view_load_uri (helper.view, stringProperty (message, field::url).c_str());
    else if (type == kind::evaluate && helper.view != nullptr)
    {
        // Each script on its own: one that throws must not stop the ones after it, and its error
        // still reaches the console.
        helper.pendingScripts += "try {\n";
        helper.pendingScripts += stringProperty (message, field::script);
        helper.pendingScripts += "\n} catch (e) { setTimeout (() => { throw e; }); }\n";
    }
    else if (type == kind::resource)
        answerResource (message);

    json_node_unref (root);
}

gboolean onEditorReadable (GIOChannel*, GIOCondition, gpointer)
{
    char buffer[65536];
    const auto received = ::recv (editorFd, buffer, sizeof (buffer), MSG_DONTWAIT);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
        quit();
    if (received <= 0)
        return TRUE;

    g_byte_array_append (helper.received, reinterpret_cast<const guint8*> (buffer), (guint) received);

    size_t offset = 0;
    constexpr auto prefix = protocol::lengthBytes;
    while (helper.received->len - offset >= prefix)
    {
        const auto* bytes = helper.received->data + offset;
        const auto length = protocol::decodeLength (bytes);
        if (length > protocol::maximumFrameBytes)
            quit();
        if (helper.received->len - offset - prefix < length)
            break;
        handleFrame (reinterpret_cast<const char*> (bytes + prefix), length);
        offset += prefix + length;
    }
    g_byte_array_remove_range (helper.received, 0, (guint) offset);
    scheduleFlush();
    return TRUE;
}

} // namespace

int main (int argc, char** argv)
{
    timing::mark ("helper started");
    // XEmbed needs X11, whatever the session offers.
    gdk_set_allowed_backends ("x11");
    // The view draws in software (below), so GTK's own OpenGL is never used; without this, opening
    // the display sets OpenGL up to choose visuals for it, loading the system's GL driver (Mesa's
    // software one pulls in all of LLVM), which was most of GTK's start.
    g_setenv ("GDK_GL", "disable", FALSE);
    if (! gtk_init_check (&argc, &argv))
    {
        sendSimple (kind::failed, field::reason, "no X11 display for the editor view");
        return 1;
    }
    timing::mark ("gtk ready");

    helper.received = g_byte_array_new();
    helper.pendingRequests = g_hash_table_new_full (g_direct_hash, g_direct_equal, nullptr, g_object_unref);

    auto* channel = g_io_channel_unix_new (editorFd);
    g_io_add_watch (channel, static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR), onEditorReadable, nullptr);

    gtk_main();
    return 0;
}
