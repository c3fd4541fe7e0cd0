-- Start-up script of the game logic: shared helpers of the game's scripts.
vk2 = vk2 or {}
