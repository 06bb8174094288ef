#include "platform/update/install_script.h"

#include <sys/syscall.h>

namespace vorna::platform {

namespace {

// The worker. Every value of the plan reaches it through the environment
// and is only ever expanded inside double quotes, never read as shell code;
// the numbers in front of it are the program's own. It runs under /bin/sh
// (dash on Debian), so it keeps to POSIX sh and the usual file tools.
constexpr std::string_view worker_body = R"##(set -u
cache=${1%/*}
pid=${VORNA_PLAN_PID-}
install=${VORNA_PLAN_INSTALL-}
stage=${VORNA_PLAN_STAGE-}
candidate=${VORNA_PLAN_CANDIDATE-}
profile=${VORNA_PLAN_PROFILE-}
token=${VORNA_PLAN_TOKEN-}
version=${VORNA_PLAN_VERSION-}
channel=${VORNA_PLAN_CHANNEL-}
executable=${VORNA_PLAN_EXECUTABLE-}
trusted=${VORNA_PLAN_TRUSTED-}
newlist=${VORNA_PLAN_NEWLIST-}
trusted_header=${VORNA_PLAN_TRUSTED_HEADER-}
trusted_header_set=${VORNA_PLAN_TRUSTED_HEADER+1}
resuming=${VORNA_PLAN_RESUME-}
unset VORNA_PLAN_PID VORNA_PLAN_INSTALL VORNA_PLAN_STAGE VORNA_PLAN_CANDIDATE VORNA_PLAN_PROFILE \
    VORNA_PLAN_TOKEN VORNA_PLAN_VERSION VORNA_PLAN_CHANNEL VORNA_PLAN_EXECUTABLE VORNA_PLAN_TRUSTED \
    VORNA_PLAN_NEWLIST VORNA_PLAN_TRUSTED_HEADER VORNA_PLAN_RESUME

case $pid in '' | *[!0-9]*) echo "The plan has no program to wait for."; exit 2 ;; esac
if [ -z "$install" ] || [ -z "$stage" ] || [ -z "$candidate" ] || [ -z "$profile" ] || [ -z "$token" ] ||
    [ -z "$executable" ]; then
    echo "The plan is incomplete."
    exit 2
fi

kept_alert_files=500
kept_alert_bytes=536870912
worker=$$
new_pid=
trusted_copy=
# What the next start reads to finish or undo an install this worker did
# not end: the record names the plan; the stage keeps the new app's inode
# (the old and the new app are told apart by it wherever a kill left them),
# how far the worker got, and the token the new app confirms its start with.
record="$profile/update-install.json"
journal_new="$stage/new-app"
journal_state="$stage/install-state"
journal_token="$stage/marker-token"
# The new app writes its confirmation only into the worker's own folder.
marker="$cache/restarted"
new_id=

# Whether a process runs (a zombie has ended).
running() {
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null) || state=
    [ "$state" != Z ]
}

holds_token() {
    [ -f "$1" ] || return 1
    held=$(cat -- "$1" 2>/dev/null) || return 1
    [ "$held" = "$token" ]
}

json_text() {
    printf '%s' "$1" | awk 'BEGIN { ORS = "" }
        { out = ""
          for (i = 1; i <= length($0); i++) {
              c = substr($0, i, 1)
              if (c == "\\") c = "\\\\"; else if (c == "\"") c = "\\\""
              else if (c == "\t") c = "\\t"; else if (c == "\r") c = "\\r"
              out = out c
          }
          if (NR > 1) printf "\\n"; printf "%s", out }'
}

write_result() {
    result_tmp="$profile/update-result.json.$token.tmp"
    {
        printf '{"phase":"%s","version":"%s","channel":"%s"' "$1" "$(json_text "$version")" "$(json_text "$channel")"
        if [ $# -gt 1 ]; then printf ',"detail":"%s"' "$(json_text "$2")"; fi
        printf '}'
    } >"$result_tmp" && mv -f -- "$result_tmp" "$profile/update-result.json" || rm -f -- "$result_tmp"
}

first_line_of() {
    line=
    IFS= read -r line <"$1" 2>/dev/null || [ -n "$line" ] || return 1
    printf '%s' "$line"
}

note() { printf '%s\n' "$2" >"$1.tmp" && mv -f -- "$1.tmp" "$1"; }

inode_of() {
    listed=$(ls -did -- "$1" 2>/dev/null) || return 1
    listed=${listed#"${listed%%[! ]*}"}
    printf '%s' "${listed%% *}"
}

is_new() { [ -n "$new_id" ] && [ -d "$1" ] && [ ! -L "$1" ] && [ "$(inode_of "$1")" = "$new_id" ]; }

# Swaps two names in one step (renameat2 with RENAME_EXCHANGE), so the
# installation is never missing; false where the system or the file system
# cannot.
exchange() {
    [ -n "$exchange_call" ] && command -v perl >/dev/null 2>&1 || return 1
    perl -e "$exchange_program" "$exchange_call" "$1" "$2" 2>/dev/null
}

# Moves a file or folder to a name that must not exist yet, retrying while
# something holds it.
move() {
    if [ -e "$2" ] || [ -L "$2" ]; then return 1; fi
    tries=0
    while [ "$tries" -lt 35 ]; do
        if mv -- "$1" "$2" 2>/dev/null; then return 0; fi
        tries=$((tries + 1))
        sleep 0.3
    done
    return 1
}

start_detached() {
    ("$install/$executable" </dev/null >/dev/null 2>&1 &)
}

# Puts the old app back at the installation, wherever a kill left the two.
restore_old() {
    [ -n "$new_id" ] || return 0
    old=
    for place in "$stage/previous" "$candidate"; do
        if is_real_dir "$place" && ! is_new "$place"; then
            old=$place
            break
        fi
    done
    if is_new "$install"; then
        [ -n "$old" ] || return 1
        exchange "$old" "$install" && return 0
        move "$install" "$stage/failed" || return 1
        move "$old" "$install"
        return
    fi
    if [ -e "$install" ] || [ -L "$install" ]; then return 0; fi
    [ -n "$old" ] && move "$old" "$install"
}

roll_back() {
    echo "$1"
    if [ -n "$new_pid" ] && running "$new_pid"; then
        kill -9 "$new_pid" 2>/dev/null
        sleep 0.5
    fi
    if ! restore_old; then
        write_result restoreFailed "$1"
        rm -f -- "$record"
        exit 1
    fi
    write_result rolledBack "$1"
    if ! running "$pid" && [ -x "$install/$executable" ]; then start_detached; fi
    rm -rf -- "$stage" "$cache"
    rm -f -- "$record"
    exit 0
}

# Whether a path carries extended attributes other than the system's own,
# or ones that cannot be read (no tool to read them counts as such).
has_extra_data() {
    if command -v getfattr >/dev/null 2>&1; then
        names=$(getfattr --absolute-names -h -m - -- "$1" 2>/dev/null) || return 0
    elif command -v attr >/dev/null 2>&1; then
        [ -L "$1" ] && return 1
        names=$(attr -ql -- "$1" 2>/dev/null) || return 0
    else
        return 0
    fi
    set -f
    saved_ifs=$IFS
    IFS='
'
    for name in $names; do
        case $name in
        '#'* | com.apple.quarantine | com.apple.provenance | security.selinux | selinux) ;;
        *)
            IFS=$saved_ifs
            set +f
            return 0
            ;;
        esac
    done
    IFS=$saved_ifs
    set +f
    return 1
}

# A regular file whose digest and path the list holds on one line.
listed_in() {
    [ -n "$1" ] && [ -f "$1" ] || return 1
    case $2 in *'
'*) return 1 ;; esac
    [ -f "$3" ] && [ ! -L "$3" ] || return 1
    if command -v sha256sum >/dev/null 2>&1; then
        sum=$(sha256sum <"$3") || return 1
    else
        sum=$(shasum -a 256 <"$3") || return 1
    fi
    grep -F -x -q -e "${sum%% *}  $2" -- "$1"
}

is_real_dir() { [ -d "$1" ] && [ ! -L "$1" ]; }
is_real_file() { [ -f "$1" ] && [ ! -L "$1" ]; }

# Step 1 for one path of the previous app, relative path $2.
preserve_entry() {
    if is_real_file "$1" && listed_in "$trusted_copy" "$2" "$1" && ! has_extra_data "$1"; then return 0; fi
    target="$install/$2"
    if [ -e "$target" ] || [ -L "$target" ]; then
        if is_real_dir "$1" && is_real_dir "$target"; then return 0; fi
        if is_real_file "$1" && is_real_file "$target" && cmp -s -- "$1" "$target" && ! has_extra_data "$1"; then
            return 0
        fi
    elif [ "$carry" = 1 ]; then
        mkdir -p -- "${target%/*}" && move "$1" "$target"
        return
    fi
    keep "$1" "$2"
}

keep() {
    mkdir -p -- "$kept" && mkdir -p -- "$(dirname -- "$kept/$2")" && move "$1" "$kept/$2"
}

# Step 2 for one folder of the previous app, relative path $2 (empty for the app itself).
preserve_folder() {
    has_extra_data "$1" || return 0
    if [ -n "$2" ]; then kept_path="$kept/$2"; else kept_path=$kept; fi
    find "$1" -mindepth 1 -delete || return 1
    if [ -d "$kept_path" ]; then
        for inner in "$kept_path"/* "$kept_path"/.[!.]* "$kept_path"/..?*; do
            if [ -e "$inner" ] || [ -L "$inner" ]; then move "$inner" "$1/${inner##*/}" || return 1; fi
        done
        rmdir -- "$kept_path" || return 1
    fi
    mkdir -p -- "$(dirname -- "$kept_path")" && move "$1" "$kept_path"
}

# Walks a folder's entries, deepest first; names may hold any byte.
preserve_walk() {
    local entry rel empty
    empty=1
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        empty=0
        if [ -n "$2" ]; then rel="$2/${entry##*/}"; else rel=${entry##*/}; fi
        if is_real_dir "$entry"; then
            preserve_walk "$entry" "$rel" || return 1
        else
            preserve_entry "$entry" "$rel" || return 1
        fi
    done
    if [ -n "$2" ] && [ "$empty" = 1 ]; then
        preserve_entry "$1" "$2"
        return
    fi
    preserve_folder "$1" "$2"
}

preserve_user_files() {
    app_name=${install##*/}
    base="${install%/*}/.$app_name.user-files"
    if [ -L "$base" ]; then return 1; fi
    if [ -e "$base" ] && [ ! -d "$base" ]; then return 1; fi
    kept="$base/$(date +%Y%m%d-%H%M%S)-$worker"
    if [ -e "$kept" ] || [ -L "$kept" ]; then return 1; fi
    case $app_name in *.app) carry=0 ;; *) carry=1 ;; esac
    # Gone once an earlier run of this install had been through it.
    is_real_dir "$stage/previous" || return 0
    preserve_walk "$stage/previous" ""
}

is_stamp_name() {
    case $1 in
    [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]-*)
        case ${1#????????-??????-} in '' | *[!0-9]*) return 1 ;; *) return 0 ;; esac ;;
    esac
    return 1
}

# Deletes one kept file that is a known app file, claiming it first so that
# a file changed meanwhile is put back rather than lost.
tidy_file() {
    listed_in "$known" "$2" "$1" || return 0
    has_extra_data "$1" && return 0
    claim="$1.vorna-claim-$worker"
    mv -- "$1" "$claim" 2>/dev/null || return 0
    if ! has_extra_data "$claim" && listed_in "$known" "$2" "$claim"; then
        rm -f -- "$claim"
        return 0
    fi
    if [ ! -e "$1" ] && [ ! -L "$1" ] && ln -- "$claim" "$1" 2>/dev/null; then
        rm -f -- "$claim"
        return 0
    fi
    n=1
    while [ "$n" -le 50 ]; do
        if ln -- "$claim" "$1.vorna-kept-$worker-$n" 2>/dev/null; then
            rm -f -- "$claim"
            return 0
        fi
        n=$((n + 1))
    done
    return 0
}

tidy_walk() {
    local entry rel
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        if [ -n "$2" ]; then rel="$2/${entry##*/}"; else rel=${entry##*/}; fi
        if is_real_dir "$entry"; then
            tidy_walk "$entry" "$rel"
        elif is_real_file "$entry"; then
            tidy_file "$entry" "$rel"
        fi
    done
    if ! has_extra_data "$1"; then rmdir -- "$1" 2>/dev/null; fi
    return 0
}

kept_files=0
kept_bytes=0
count_kept() {
    local entry
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        if is_real_dir "$entry"; then
            count_kept "$entry"
            continue
        fi
        kept_files=$((kept_files + 1))
        if is_real_file "$entry"; then
            size=$(wc -c <"$entry" 2>/dev/null) || size=0
            kept_bytes=$((kept_bytes + size))
        fi
    done
}

# The sizes of the attribute values below a folder, the system's own left out.
attribute_bytes() {
    if command -v getfattr >/dev/null 2>&1; then
        getfattr -R --absolute-names -h -d -e hex -m - -- "$1" 2>/dev/null | awk -F= '
            /^#/ || $0 == "" { next }
            $1 == "com.apple.quarantine" || $1 == "com.apple.provenance" || $1 == "security.selinux" { next }
            { value = substr($0, length($1) + 2); if (value ~ /^0x/) total += (length(value) - 2) / 2 }
            END { print total + 0 }'
    else
        echo 0
    fi
}

tidy_kept_files() {
    if [ ! -d "$base" ] || [ -L "$base" ]; then
        rm -f -- "$profile/update-kept.json"
        return 0
    fi
    known="$cache/known-files.sha256"
    { [ -n "$trusted_copy" ] && cat -- "$trusted_copy"; [ -n "$newlist" ] && [ -f "$newlist" ] && cat -- "$newlist"; } \
        >"$known" 2>/dev/null
    for stamped in "$base"/*; do
        is_real_dir "$stamped" || continue
        is_stamp_name "${stamped##*/}" || continue
        tidy_walk "$stamped" ""
    done
    has_extra_data "$base" || rmdir -- "$base" 2>/dev/null
    kept_files=0
    kept_bytes=0
    if [ -d "$base" ]; then
        count_kept "$base"
        kept_bytes=$((kept_bytes + $(attribute_bytes "$base")))
    fi
    if [ "$kept_files" -gt "$kept_alert_files" ] || [ "$kept_bytes" -gt "$kept_alert_bytes" ]; then
        kept_tmp="$profile/update-kept.json.$token.tmp"
        printf '{"files":%s,"bytes":%s}' "$kept_files" "$kept_bytes" >"$kept_tmp" &&
            mv -f -- "$kept_tmp" "$profile/update-kept.json" || rm -f -- "$kept_tmp"
    else
        rm -f -- "$profile/update-kept.json"
    fi
    return 0
}

store_installed_list() {
    [ -n "$trusted" ] || return 0
    if [ -n "$newlist" ] && [ -s "$newlist" ]; then
        list_tmp="$trusted.$token.tmp"
        mkdir -p -- "$(dirname -- "$trusted")" && cp -- "$newlist" "$list_tmp" && mv -f -- "$list_tmp" "$trusted" ||
            rm -f -- "$list_tmp"
    else
        rm -f -- "$trusted"
    fi
}

# Only a private copy of the trusted list is read later, and only when it
# was written for this installation and the running build.
if [ -n "$trusted" ] && [ -s "$trusted" ] && [ -n "$trusted_header_set" ]; then
    trusted_copy="$cache/trusted-copy.$token"
    if cp -- "$trusted" "$trusted_copy" 2>/dev/null; then
        first_line=
        IFS= read -r first_line <"$trusted_copy" || true
        if [ "$first_line" != "$trusted_header" ]; then
            rm -f -- "$trusted_copy"
            trusted_copy=
        fi
    else
        rm -f -- "$trusted_copy"
        trusted_copy=
    fi
fi

printf '%s' "$token" >"$cache/waiting"
rounds=0
until holds_token "$cache/apply"; do
    rounds=$((rounds + 1))
    if [ "$rounds" -gt "$apply_rounds" ]; then
        echo "No go-ahead came."
        exit 2
    fi
    sleep 0.1
done

rounds=0
while running "$pid"; do
    rounds=$((rounds + 1))
    [ "$rounds" -gt "$program_rounds" ] && roll_back "Vorna did not close."
    sleep 0.1
done

# The processes whose executable lies in the installation. One find reads
# every process's link, rather than a program started per process: the
# wait below looks again five times a second, and a desktop runs hundreds
# of processes. The installation's path is matched literally.
install_pattern=$(printf '%s/' "$install" | sed 's/[][\\*?]/\\&/g')*
others_from_install() {
    others=
    if [ -r /proc/self/exe ]; then
        for proc in $(find /proc/[0-9]*/exe -maxdepth 0 -lname "$install_pattern" -print 2>/dev/null); do
            other=${proc#/proc/}
            other=${other%/exe}
            [ "$other" = "$worker" ] && continue
            others="$others $other"
        done
    else
        others=$(ps -axo pid=,comm= | while read -r other exe; do
            case $exe in "$install"/*) printf ' %s' "$other" ;; esac
        done)
    fi
}
rounds=0
others_from_install
while [ -n "$others" ]; do
    echo "waiting for$others"
    rounds=$((rounds + 1))
    [ "$rounds" -gt "$others_rounds" ] && roll_back "Other Vorna windows did not close."
    sleep 0.2
    others_from_install
done

# The old app's files are the user's to keep: carried into the new app,
# kept beside it, or left in the stage when neither can be done. Begun
# again from the start where a kill cut it short.
finish_install() {
    if ! preserve_user_files; then
        echo "Could not move every file of the previous app; it stays at $stage/previous."
        store_installed_list
        rm -f -- "$journal_new" "$journal_state" "$journal_token" "$marker" "$stage/worker.pid"
        rm -rf -- "$cache"
        rm -f -- "$record"
        return
    fi
    # What is left of the old app is its own files: gone before the new list
    # is trusted, so a start after a kill never reads them as the user's.
    rm -rf -- "$stage/previous"
    tidy_kept_files || echo "Could not tidy the kept files."
    store_installed_list
    rm -rf -- "$stage" "$cache"
    rm -f -- "$record"
}

confirmed_by_marker() {
    expected=$(first_line_of "$journal_token") || return 1
    [ -n "$expected" ] && [ -f "$marker" ] && [ "$(cat -- "$marker" 2>/dev/null)" = "$expected" ]
}

# A start after an install this worker's forerunner did not end: a new app
# that confirmed its start stays and gets the user's files; anything short of
# that is undone. Either way the app the user started comes up again.
resume_install() {
    # Records the worker before wrote half, under its own token; this one
    # writes them again under its own.
    rm -f -- "$profile"/update-result.json.*.tmp "$profile"/update-kept.json.*.tmp
    [ -z "$trusted" ] || rm -f -- "$trusted".*.tmp
    new_id=$(first_line_of "$journal_new") || new_id=
    if [ -n "$new_id" ] && is_new "$install" && [ ! -e "$candidate" ] && [ ! -L "$candidate" ]; then
        state=$(first_line_of "$journal_state") || state=
        if [ "$state" = confirmed ] || confirmed_by_marker; then
            [ "$state" = confirmed ] || note "$journal_state" confirmed
            # Written again: a kill may have come before it was, and the start
            # that took this install up read any result and ended unseen.
            write_result installed
            finish_install
            start_detached
            exit 0
        fi
    fi
    roll_back "The update was interrupted."
}

if [ -n "$resuming" ]; then
    held=$(first_line_of "$stage/worker.pid") || held=
    if [ -n "$held" ] && [ "$held" != "$worker" ] && running "$held"; then
        echo "Another worker is at this install."
        exit 0
    fi
fi
printf '%s' "$worker" >"$stage/worker.pid"
[ -n "$resuming" ] && resume_install

new_id=$(inode_of "$candidate") || new_id=
if [ -z "$new_id" ] || ! note "$journal_new" "$new_id" || ! note "$journal_token" "$token"; then
    new_id=
    roll_back "Could not move the new app."
fi
if exchange "$candidate" "$install"; then
    echo "Swapped the apps in one step."
    move "$candidate" "$stage/previous" || roll_back "Could not move the installed app."
else
    # Neither the file system nor the tools can swap: the installation is
    # missing between these two moves.
    echo "Swapping the apps by two moves."
    move "$install" "$stage/previous" || roll_back "Could not move the installed app."
    move "$candidate" "$install" || roll_back "Could not move the new app."
fi

(VORNA_UPDATE_MARKER="$marker" VORNA_UPDATE_TOKEN="$token" "$install/$executable" </dev/null >/dev/null 2>&1 &
    echo $! >"$cache/new.pid")
new_pid=$(cat -- "$cache/new.pid" 2>/dev/null) || new_pid=

rounds=0
confirmed=0
while [ "$rounds" -lt "$confirm_rounds" ]; do
    if holds_token "$marker"; then
        confirmed=1
        break
    fi
    if [ -z "$new_pid" ] || ! running "$new_pid"; then
        holds_token "$marker" && confirmed=1
        break
    fi
    sleep 0.2
    rounds=$((rounds + 1))
done
[ "$confirmed" = 1 ] || roll_back "Updated Vorna failed to start."

note "$journal_state" confirmed
write_result installed
finish_install
exit 0
)##";

} // namespace

std::string install_script_text(const WorkerLimits& limits) {
    std::string text = "#!/bin/sh\n";
    text += "apply_rounds=" + std::to_string(limits.apply_rounds) + "\n";
    text += "program_rounds=" + std::to_string(limits.program_rounds) + "\n";
    text += "others_rounds=" + std::to_string(limits.others_rounds) + "\n";
    text += "confirm_rounds=" + std::to_string(limits.confirm_rounds) + "\n";
#ifdef SYS_renameat2
    text += "exchange_call=" + std::to_string(SYS_renameat2) + "\n";
#else
    text += "exchange_call=\n";
#endif
    text += "exchange_program='" + std::string(install_exchange_program) + "'\n";
    text += worker_body;
    return text;
}

} // namespace vorna::platform
