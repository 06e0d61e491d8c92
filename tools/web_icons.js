// The browser backend's imports for the site's icon maker (make_icon --web built for node):
// it draws on the hidden page and never shows a page or waits for a key, so each does nothing.
mergeInto(LibraryManager.library, {
  lsqlab_web_key: function () { return 13; },
  lsqlab_web_clear: function () {},
  lsqlab_web_exit_words: function () {},
  lsqlab_web_close_page: function () {},
  lsqlab_web_show_page: function () {},
});
