#!/usr/bin/env bash
# Checks the one direction of dependence between the folder libraries. The layers are the folders of
# ORBIS_FOLDERS in the top-level CMakeLists.txt, lowest first, with the program (ORBIS_PROGRAM_SOURCES there:
# entry point and start-up) on top. Every #include "folder/..." of a folder's sources must point to its own
# layer or a lower one; a test under tests/<folder>/ may include its own folder and lower ones (tests/program/:
# anything), also through the headers of tests/support/ it includes. Prints
# file:line for each include that points up and fails when there is one. Run by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The words of set(<name> ...) in CMakeLists.txt, which may run over several lines.
cmake_list() {
    awk -v name="$1" '
        !on && $0 ~ "^[[:space:]]*set\\(" name "([[:space:]]|$)" { on = 1; sub("^[[:space:]]*set\\(" name, "") }
        on { line = $0; sub(/#.*/, "", line); done = sub(/\).*/, "", line); printf "%s ", line; if (done) exit }
    ' CMakeLists.txt | xargs
}

folders=$(cmake_list ORBIS_FOLDERS)
program=$(cmake_list ORBIS_PROGRAM_SOURCES)
if [ -z "$folders" ]; then
    echo "check-layers: no ORBIS_FOLDERS list in CMakeLists.txt" >&2
    exit 2
fi

files=()
for folder in $folders; do
    while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    if [ -d "tests/$folder" ]; then
        while IFS= read -r f; do files+=("$f"); done < <(find "tests/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
    fi
done
if [ -d tests/program ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find tests/program -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi

# What each test-support header includes, so that a test is also checked through the helpers it uses.
support=""
for h in tests/support/*.h; do
    [ -e "$h" ] || continue
    incs=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\/[^"]*\)".*/\1/p' "$h" | tr '\n' ',')
    support+="${h#tests/}=${incs};"
done

awk -v folders="$folders" -v program="$program" -v support="$support" '
    BEGIN {
        n = split(folders, f, " ")
        for (i = 1; i <= n; i++) rank[f[i]] = i
        top = n + 1
        split(program, p, " ")
        for (i in p) prog[p[i]] = 1
        ns = split(support, sp, ";")
        for (i = 1; i <= ns; i++) if (split(sp[i], kv, "=") == 2) via[kv[1]] = kv[2]
        names[top] = "the program"
        for (i = 1; i <= n; i++) names[i] = f[i]
        bad = 0
    }
    # The layer of a source or header path: files of the program on top, otherwise its first folder.
    function layer(path,   parts) {
        if (path in prog) return top
        split(path, parts, "/")
        return (parts[1] in rank) ? rank[parts[1]] : 0
    }
    FNR == 1 {
        test = (FILENAME ~ /^tests\//)
        split(FILENAME, parts, "/")
        own = test ? parts[2] : parts[1]
        mine = test ? (own == "program" ? top : rank[own]) : layer(FILENAME)
    }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
        inc = $0
        sub(/^[^"]*"/, "", inc)
        sub(/".*/, "", inc)
        if (inc !~ /\//) next
        if (test && (inc in via)) {
            nv = split(via[inc], vs, ",")
            for (j = 1; j <= nv; j++) {
                if (vs[j] == "") continue
                split(vs[j], vp, "/")
                if (!(vp[1] in rank) || vp[1] == own) continue
                to = layer(vs[j])
                if (to > mine) {
                    printf "%s:%d: includes \"%s\", which includes \"%s\" (%s), from a test of %s, a lower layer\n",
                        FILENAME, FNR, inc, vs[j], names[to], own
                    bad++
                }
            }
            next
        }
        split(inc, parts, "/")
        if (!(parts[1] in rank)) next
        to = layer(inc)
        if (test && parts[1] == own) next
        if (to > mine) {
            printf "%s:%d: includes \"%s\" (%s) from %s, a lower layer\n", FILENAME, FNR, inc, names[to],
                test ? "a test of " own : names[mine]
            bad++
        }
    }
    END {
        if (bad) {
            printf "check-layers: %d include(s) point to a higher layer; layers, lowest first: %s, the program\n",
                bad, folders
            exit 1
        }
    }
' "${files[@]}"
echo "check-layers: every include points to its own layer or a lower one ($folders, the program)"
