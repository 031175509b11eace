# The menu and dialog steps of the end-to-end run; sourced by corvanta_e2e.sh once the browser's
# window is settled (app_pid, win_x, win_y, win_h, origin_x, origin_y, out, work, click, log).
# corvanta_window_leftovers_e2e.sh uses its helpers.
# Each menu is opened with the mouse and shot; the About box is closed with OK, the audio
# settings with Escape; the settings window's pages are switched and checked; the program is
# still running at the end.

menu_checks=("python3" "$(dirname "${BASH_SOURCE[0]}")/menus_checks.py")

# visibleWindow TITLE: the id of a mapped window of that exact title with a size, or nothing.
visibleWindow()
{
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ -n "$(geometry "$id")" ] && { echo "$id"; return 0; }
    done
    return 1
}

screenMouse() # X Y on the screen
{
    xdotool mousemove --sync "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.5
}

shoot() # NAME: the whole screen to $out/NAME.png and $work/NAME.ppm
{
    import -window root "$out/$1.png"
    convert "$out/$1.png" "$work/$1.ppm"
}

# openMenu X: clicks a menu title until its menu shows. After a menu has closed by a choice,
# JUCE's bar can ignore the next title click until the bar's empty part is clicked.
openMenu()
{
    local attempt
    for attempt in 1 2 3; do
        screenMouse "$1" $((win_y + menubar_h / 2))
        waitFor 2 visibleWindow menu >/dev/null && return 0
        screenMouse $((win_x + 1100)) $((win_y + menubar_h / 2))
    done
    return 1
}

closeMenus()
{
    xdotool key Escape
    waitFor 3 bash -c "! xdotool search --onlyvisible --name '^menu\$' >/dev/null 2>&1"
}

# chooseFirstItem X: opens the menu under title X and takes its first item with the keyboard.
chooseFirstItem()
{
    openMenu "$1" || return 1
    xdotool key Down
    sleep 0.2
    xdotool key Return
    sleep 0.5
}

check_menus_and_dialogs()
{
    rm -f "$out"/menubar.png "$out"/menu-*.png "$out"/about-box.png "$out"/audio-settings.png "$out"/settings-*.png
    menubar_h=$((win_h - browser_h))

    # The titles, from the bar itself.
    shoot menubar
    mapfile -t title_x < <("${menu_checks[@]}" titles "$work/menubar.ppm" "$win_x" "$win_y" 600 "$menubar_h")
    ((${#title_x[@]} == 4)) || { log "the menu bar shows ${#title_x[@]} titles, not 4"; return 1; }
    local app_x=${title_x[0]} file_x=${title_x[1]} settings_x=${title_x[2]} help_x=${title_x[3]}

    # Each menu opened with the mouse. File is empty: no menu shows.
    local name x menu height settings_height=0
    for name in application settings help; do
        case $name in
            application) x=$app_x ;;
            settings) x=$settings_x ;;
            help) x=$help_x ;;
        esac
        openMenu "$x" || { log "the $name menu did not open"; return 1; }
        shoot "menu-$name"
        menu=$(visibleWindow menu)
        read -r _ _ _ height <<<"$(geometry "$menu")"
        log "the $name menu opened, $height high"
        [ "$name" = settings ] && settings_height=$height
        [ "$name" = help ] && ((height <= settings_height)) && { log "the Help menu is not taller than Settings"; return 1; }
        closeMenus || { log "the $name menu did not close"; return 1; }
    done
    screenMouse "$file_x" $((win_y + menubar_h / 2))
    sleep 0.5
    shoot menu-file
    visibleWindow menu >/dev/null && { log "the empty File menu showed a menu"; return 1; }

    # About, closed with its OK button.
    chooseFirstItem "$app_x" || { log "the application menu did not open"; return 1; }
    waitFor 5 visibleWindow "About Corvanta" >/dev/null || { log "no About box"; return 1; }
    local box bx by bw bh
    box=$(visibleWindow "About Corvanta")
    read -r bx by bw bh <<<"$(geometry "$box")"
    shoot about-box
    local attempt
    for attempt in 1 2 3; do
        screenMouse $((bx + bw / 2)) $((by + bh - 42))
        waitFor 3 bash -c "! xdotool search --onlyvisible --name '^About Corvanta\$' >/dev/null 2>&1" && break
    done
    visibleWindow "About Corvanta" >/dev/null && { log "OK did not close the About box"; return 1; }
    log "the About box opened and OK closed it"

    # Audio Settings..., closed with Escape.
    chooseFirstItem "$settings_x" || { log "the Settings menu did not open"; return 1; }
    waitFor 5 visibleWindow "Audio/MIDI Settings" >/dev/null || { log "no audio settings dialog"; return 1; }
    shoot audio-settings
    xdotool key Escape
    waitFor 5 bash -c "! xdotool search --onlyvisible --name '^Audio/MIDI Settings\$' >/dev/null 2>&1" ||
        { log "Escape did not close the audio settings"; return 1; }
    log "the audio settings opened and Escape closed them"

    # The settings window behind the settings button, its three pages. Right after a dialog
    # has closed, the first click can go to raising the browser's window: clicked again then.
    for attempt in 1 2 3; do
        click 1176 20
        waitFor 3 visibleWindow About >/dev/null && break
    done
    visibleWindow About >/dev/null || { log "no settings window"; return 1; }
    local dialog dx dy dw dh origin ox oy page
    dialog=$(visibleWindow About)
    sleep 0.5
    read -r dx dy dw dh <<<"$(geometry "$dialog")"
    ((dw == 750 && dh == 500)) || { log "the settings window is $dw by $dh"; return 1; }
    shoot settings-credits
    origin=$("${menu_checks[@]}" settings "$work/settings-credits.ppm" "$dx" "$dy" "$dw" "$dh" credits) ||
        { log "$origin"; return 1; }
    read -r ox oy <<<"$origin"
    for page in help legal credits; do
        case $page in
            credits) screenMouse $((ox + 100)) $((oy + 30)) ;;
            help) screenMouse $((ox + 100)) $((oy + 70)) ;;
            legal) screenMouse $((ox + 100)) $((oy + 110)) ;;
        esac
        shoot "settings-$page"
        "${menu_checks[@]}" settings "$work/settings-$page.ppm" "$dx" "$dy" "$dw" "$dh" "$page" >/dev/null ||
            { log "the settings window's $page page is wrong"; return 1; }
    done
    xdotool key Escape
    waitFor 5 bash -c "! xdotool search --onlyvisible --name '^About\$' >/dev/null 2>&1" ||
        { log "Escape did not close the settings window"; return 1; }
    log "the settings window showed its pages and Escape closed it"

    kill -0 "$app_pid" 2>/dev/null || { log "the program stopped during the menu steps"; return 1; }
}
