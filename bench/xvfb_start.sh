# Sourced by the bench scripts: start_xvfb N WxHxD LOG starts an X server of
# the script's own on display :N, sets xvfb_pid and waits until it answers
# (at most 10 s); status 1 when it does not.
start_xvfb() {
  Xvfb ":$1" -screen 0 "$2" -nolisten tcp >"$3" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    DISPLAY=":$1" xdotool getmouselocation >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  DISPLAY=":$1" xdotool getmouselocation >/dev/null 2>&1
}
