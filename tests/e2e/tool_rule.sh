# What a test script does when something it needs is not installed: outside CI it is skipped
# (status 77) and says what is missing; in CI (CI or CORVANTA_CI set, as .ci/run does) it fails,
# so that a CI machine without the tools cannot pass without running the test.

# missingPrerequisite TEST WHAT_IS_MISSING: exits.
missingPrerequisite()
{
    case "${CORVANTA_CI:-${CI:-}}" in
        "" | 0 | false | no)
            echo "SKIPPED: $1 needs $2, not installed here (bash scripts/install-deps installs it)"
            exit 77
            ;;
        *)
            echo "FAILED: $1 needs $2, not installed on this CI machine (scripts/install-deps must install it)"
            exit 1
            ;;
    esac
}

# requireTools TEST TOOL...: exits as above unless every tool is on the PATH.
requireTools()
{
    local test=$1 tool missing=()
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]} > 0)); then
        missingPrerequisite "$test" "${missing[*]}"
    fi
}
